#pragma once

#include "CardSimProcess.h"
#include "devcommand.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

// One simulated card for one test case: a temporary directory made current (the library's settings, log
// and profile files live there), the card library's ports pointed at a fresh cardsim, and the library
// released before and after, so no session, port or result array leaks from one case into the next.
// What else holds the card besides the library: a test of the program's windows sets it to release the
// program's card object too (ProgramCardRelease.h).
inline std::function<void()>& e2eAlsoRelease()
{
    static std::function<void()> release;
    return release;
}

class E2eCard
{
public:
    E2eCard()
    {
        releaseAll();
        QDir::setCurrent(m_dir.path());
    }
    ~E2eCard()
    {
        releaseAll();
        qunsetenv("CARDSUITE_CONTROL_PORT");
        qunsetenv("CARDSUITE_MODEM_PORT");
    }
    E2eCard(const E2eCard&) = delete;
    E2eCard& operator=(const E2eCard&) = delete;

    // Starts a simulator with `scenario` (the text of a scenario file) and fault switches, and points the
    // library at its ports. A running simulator is stopped first: the card was pulled out and another one
    // plugged in.
    [[nodiscard]] bool start(const QByteArray& scenario, const QStringList& faults = {})
    {
        m_sim = std::make_unique<CardSimProcess>();
        const QString path = m_dir.filePath(QStringLiteral("card.scn"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(scenario) != scenario.size())
            return false;
        file.close();
        QString error;
        if (!m_sim->start(path, faults, &error)) {
            qWarning("cardsim did not start: %s", qPrintable(error));
            return false;
        }
        qputenv("CARDSUITE_CONTROL_PORT", m_sim->controlPort().toLocal8Bit());
        qputenv("CARDSUITE_MODEM_PORT", m_sim->modemPort().toLocal8Bit());
        releaseAll();
        return true;
    }

    CardSimProcess& sim() { return *m_sim; }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

private:
    static void releaseAll()
    {
        DevReleaseCard();
        if (e2eAlsoRelease())
            e2eAlsoRelease()();
    }

    QTemporaryDir m_dir;
    std::unique_ptr<CardSimProcess> m_sim;
};

// UTF-16 texts for the records, kept alive as long as the holder.
class DevTexts
{
public:
    const DevChar* operator()(const QString& text)
    {
        m_texts.append(text);
        return reinterpret_cast<const DevChar*>(m_texts.constLast().utf16());
    }

private:
    QList<QString> m_texts;
};

inline QString fromDev(const DevChar* text)
{
    return text ? QString::fromUtf16(reinterpret_cast<const char16_t*>(text)) : QString();
}
