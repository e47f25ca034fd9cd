#include "Log.h"

#include <QFile>
#include <QMutex>

namespace {

QMutex g_logMutex;
std::function<QDateTime()> g_clock;
std::function<void()> g_onFailure;

QDateTime now()
{
    return g_clock ? g_clock() : QDateTime::currentDateTime();
}

} // namespace

QByteArray logLine(const QDateTime& when, const QString& message)
{
    const QDate d = when.date();
    const QTime t = when.time();
    const QString stamp = QStringLiteral("%1/%2/%3-%4:%5:%6")
                              .arg(d.year())
                              .arg(d.month())
                              .arg(d.day())
                              .arg(t.hour())
                              .arg(t.minute())
                              .arg(t.second());
    return stamp.toUtf8() + "print: " + message.toUtf8() + "\n";
}

void writeLog(const QString& message)
{
    std::function<void()> onFailure;
    {
        QMutexLocker lock(&g_logMutex);
        QFile file(QString::fromLatin1(LogFile));
        if (file.open(QIODevice::Append)) {
            file.write(logLine(now(), message));
            return;
        }
        onFailure = g_onFailure;
    }
    // Told outside the lock: the program's handler shows a message box, whose event loop may log again.
    if (onFailure)
        onFailure();
    else
        qWarning("cardsuite: cannot open %s for appending", LogFile);
}

void setLogClock(std::function<QDateTime()> clock)
{
    QMutexLocker lock(&g_logMutex);
    g_clock = std::move(clock);
}

void setLogFailureHandler(std::function<void()> handler)
{
    QMutexLocker lock(&g_logMutex);
    g_onFailure = std::move(handler);
}
