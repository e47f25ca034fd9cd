#pragma once

#include "TestProcess.h"

#include <QProcess>
#include <QString>
#include <QStringList>

// Runs tools/cardsim for a test: a simulated card on two pseudo-terminals, steered through its standard
// input. The simulator ends with the object.
class CardSimProcess
{
public:
    CardSimProcess() = default;
    ~CardSimProcess() { stop(); }
    CardSimProcess(const CardSimProcess&) = delete;
    CardSimProcess& operator=(const CardSimProcess&) = delete;

    // Starts the simulator with a scenario file (empty: its built-in card) and fault switches; waits until
    // it has announced its ports. False, with the reason in `error`, when it did not come up.
    bool start(const QString& scenario, const QStringList& faults = {}, QString* error = nullptr)
    {
        QStringList args;
        if (!scenario.isEmpty())
            args << QStringLiteral("--scenario") << scenario;
        for (const QString& fault : faults)
            args << QStringLiteral("--fault") << fault;
        m_process.setProgram(QStringLiteral(CARDSIM_PATH));
        m_process.setArguments(args);
        dieWithTest(m_process);
        m_process.start();
        if (!m_process.waitForStarted(5000) || !m_process.waitForReadyRead(5000)) {
            if (error)
                *error = m_process.errorString() + QString::fromLocal8Bit(m_process.readAllStandardError());
            return false;
        }
        // "control=/dev/pts/3 modem=/dev/pts/4"
        const QStringList words = QString::fromLatin1(m_process.readLine()).trimmed().split(QLatin1Char(' '));
        for (const QString& word : words) {
            if (word.startsWith(QLatin1String("control=")))
                m_control = word.mid(8);
            else if (word.startsWith(QLatin1String("modem=")))
                m_modem = word.mid(6);
        }
        return !m_control.isEmpty() && !m_modem.isEmpty();
    }

    // A steering line ("fault noreply=off", "sms 0791...", "vanish", "drop"); true once the simulator took it.
    bool steer(const QString& line)
    {
        m_process.write(line.toUtf8() + '\n');
        while (m_process.waitForReadyRead(5000)) {
            while (m_process.canReadLine()) {
                if (m_process.readLine().trimmed() == "ok " + line.toUtf8())
                    return true;
            }
        }
        return false;
    }

    // How often the card executed the command `name` ("+CMGR", "+CMGL"); -1 when it did not say.
    int count(const QString& name)
    {
        const QByteArray line = "count " + name.toUtf8();
        m_process.write(line + '\n');
        int counted = -1;
        while (m_process.waitForReadyRead(5000)) {
            while (m_process.canReadLine()) {
                const QByteArray got = m_process.readLine().trimmed();
                if (got.startsWith(line + ' '))
                    counted = got.mid(line.size() + 1).toInt();
                if (got == "ok " + line)
                    return counted;
            }
        }
        return counted;
    }

    void stop() { endProcess(m_process, 3000); }

    QString controlPort() const { return m_control; }
    QString modemPort() const { return m_modem; }

private:
    QProcess m_process;
    QString m_control;
    QString m_modem;
};
