#pragma once

#include "TestProcess.h"

#include <QDBusConnection>
#include <QProcess>
#include <QString>

// A D-Bus daemon of the test's own (the session configuration: anyone may own any name), so a test talks to the
// services it starts and to nothing on the machine. Stopped with the object.
class PrivateBus
{
public:
    PrivateBus() = default;
    ~PrivateBus() { stop(); }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    [[nodiscard]] bool start()
    {
        dieWithTest(m_daemon);
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        if (!m_daemon.waitForStarted(5000))
            return false;
        QByteArray address;
        for (int tries = 0; tries < 50 && !address.contains('\n'); ++tries) {
            m_daemon.waitForReadyRead(100);
            address += m_daemon.readAllStandardOutput();
        }
        m_address = QString::fromUtf8(address.trimmed());
        return !m_address.isEmpty();
    }

    QString address() const { return m_address; }

    // A connection of this process to the bus, under `name` (one per name, as QDBusConnection keeps them).
    QDBusConnection connect(const QString& name) const { return QDBusConnection::connectToBus(m_address, name); }

    void stop() { endProcess(m_daemon); }

private:
    QProcess m_daemon;
    QString m_address;
};
