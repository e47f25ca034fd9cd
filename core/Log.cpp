#include "Log.h"

#include "ProcessState.h"

#include <QDir>
#include <QFile>
#include <QMutex>

namespace {

constexpr qint64 kDefaultLimit = 1024 * 1024;

LogLevel levelFromEnvironment()
{
    return qgetenv("CARDSUITE_LOG").compare("debug", Qt::CaseInsensitive) == 0 ? LogLevel::Debug : LogLevel::Info;
}

QMutex g_logMutex;
std::function<QDateTime()> g_clock;
std::function<void()> g_onFailure;
LogLevel g_minimum = levelFromEnvironment();
qint64 g_limit = kDefaultLimit;
// The log stays open between lines; it is opened again when the working directory changed (tests do that,
// the program only once at start), when the file was removed, or after a rotation.
QFile g_file;
QString g_fileDir;

QDateTime now()
{
    return g_clock ? g_clock() : QDateTime::currentDateTime();
}

const char* levelWord(LogLevel level)
{
    switch (level) {
    case LogLevel::Debug:
        return "debug: ";
    case LogLevel::Warning:
        return "warning: ";
    case LogLevel::Error:
        return "error: ";
    case LogLevel::Info:
        break;
    }
    return "";
}

bool openLog()
{
    const QString dir = QDir::currentPath();
    // A log removed or moved away by someone else is begun anew rather than written into the void.
    if (g_file.isOpen() && g_fileDir == dir && QFile::exists(g_file.fileName()))
        return true;
    g_file.close();
    g_file.setFileName(QDir(dir).filePath(QString::fromLatin1(LogFile)));
    g_fileDir = dir;
    // Each line is flushed as it is written, so a write buffer (16 KiB held for the whole session) gains nothing.
    return g_file.open(QIODevice::Append | QIODevice::Unbuffered, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Called with the lock held and the file open: makes room for `incoming` bytes.
void rotateIfFull(qint64 incoming)
{
    if (g_file.size() == 0 || g_file.size() + incoming <= g_limit)
        return;
    g_file.close();
    const QDir dir(g_fileDir);
    QFile::remove(dir.filePath(QString::fromLatin1(OldLogFile)));
    QFile::rename(dir.filePath(QString::fromLatin1(LogFile)), dir.filePath(QString::fromLatin1(OldLogFile)));
    g_file.open(QIODevice::Append | QIODevice::Unbuffered, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace

QByteArray logLine(const QDateTime& when, const QString& message, LogLevel level)
{
    // Callers pass lines that end in CR LF of their own ("into real dial\r\n"): one line stays one line.
    QString text = message;
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    const QDate d = when.date();
    const QTime t = when.time();
    const QString stamp = QStringLiteral("%1/%2/%3-%4:%5:%6")
                              .arg(d.year())
                              .arg(d.month())
                              .arg(d.day())
                              .arg(t.hour())
                              .arg(t.minute())
                              .arg(t.second());
    return stamp.toUtf8() + "print: " + levelWord(level) + text.toUtf8() + "\n";
}

void writeLog(const QString& message)
{
    writeLog(LogLevel::Info, message);
}

void writeLog(LogLevel level, const QString& message)
{
    if (!savingEnabled())
        return;
    std::function<void()> onFailure;
    {
        QMutexLocker lock(&g_logMutex);
        if (level < g_minimum)
            return;
        if (openLog()) {
            const QByteArray line = logLine(now(), message, level);
            rotateIfFull(line.size());
            if (g_file.isOpen() && g_file.write(line) == line.size() && g_file.flush())
                return;
            g_file.close();
        }
        onFailure = g_onFailure;
    }
    // Told outside the lock: the program's handler shows a message box, whose event loop may log again.
    if (onFailure)
        onFailure();
    else
        qWarning("cardsuite: cannot write to %s", LogFile);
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

void setLogLevel(LogLevel minimum)
{
    QMutexLocker lock(&g_logMutex);
    g_minimum = minimum;
}

void setLogLimit(qint64 bytes)
{
    QMutexLocker lock(&g_logMutex);
    g_limit = bytes > 0 ? bytes : kDefaultLimit;
}
