/*
 * Tests the logger. logLine formats an unpadded timestamp followed by "print: " and the message,
 * and writeLog appends such lines to LogFile in the current directory. The clock, failure handler,
 * level and size limit set through setLogClock, setLogFailureHandler, setLogLevel and setLogLimit
 * persist between cases, so init gives each case a fresh temporary working directory and cleanup
 * resets all four. The cases cover appending, failure reports on every call, saving switched off,
 * whole lines under concurrent writers, level filtering and level words, rotation into OldLogFile
 * at a size limit, and owner-only permissions on a new file.
 */
#include "Log.h"
#include "ProcessState.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class tst_log : public QObject
{
    Q_OBJECT
private slots:
    // Creates a new temporary directory for each case and makes it current, since LogFile is
    // opened by a relative name. Replacing the unique_ptr destroys the previous directory.
    void init();
    void cleanup();
    void lineFormat_data();
    void lineFormat();
    void appendsAndKeepsWhatWasThere();
    void unopenableFileIsReportedAtEveryCall();
    void nothingIsWrittenWhileSavingIsOff();
    void concurrentCallsKeepLinesWhole();
    void levels_data();
    void levels();
    void rotatesAtItsLimitKeepingOneOldFile();
    void newLogIsTheOwnersOnly();

private:
    // Owns the working directory of the current case and keeps it alive until the next init, so
    // the case's files exist while it runs.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_log::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir::setCurrent(m_dir->path()));
}

void tst_log::cleanup()
{
    // Resets the shared logger state a case may have changed, so a fixed clock, a counting
    // handler, the Debug level or a small limit from one case does not affect the next.
    setLogClock({});
    setLogFailureHandler({});
    setLogLevel(LogLevel::Info);
    setLogLimit(0);
}

// The rows show the format year/month/day-hour:minute:second with no padding, then "print: "
// straight after the seconds. A trailing CR or LF is removed from the message before one LF is
// added, and the text is encoded as UTF-8.
void tst_log::lineFormat_data()
{
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("no leading zeros, no blank before print")
        << QDateTime(QDate(2012, 8, 31), QTime(9, 5, 7)) << "create contronl OK"
        << QByteArray("2012/8/31-9:5:7print: create contronl OK\n");
    QTest::newRow("midnight") << QDateTime(QDate(2026, 1, 1), QTime(0, 0, 0)) << "x"
                              << QByteArray("2026/1/1-0:0:0print: x\n");
    QTest::newRow("two-digit fields") << QDateTime(QDate(2026, 12, 12), QTime(23, 59, 58)) << "into show ok"
                                      << QByteArray("2026/12/12-23:59:58print: into show ok\n");
    QTest::newRow("a message's own CR LF does not leave an empty line")
        << QDateTime(QDate(2012, 8, 31), QTime(9, 5, 7)) << "into real dial\r\n"
        << QByteArray("2012/8/31-9:5:7print: into real dial\n");
    // Both the CR LF ending and the LF CR ending are stripped, leaving exactly one LF.
    QTest::newRow("a bare LF or CR at the end neither")
        << QDateTime(QDate(2012, 8, 31), QTime(9, 5, 7)) << "a\n\r" << QByteArray("2012/8/31-9:5:7print: a\n");
    QTest::newRow("Chinese is written as UTF-8, not as question marks")
        << QDateTime(QDate(2012, 8, 31), QTime(9, 5, 7)) << QStringLiteral("设置短信中心成功")
        << QByteArray("2012/8/31-9:5:7print: ") + QStringLiteral("设置短信中心成功").toUtf8() + "\n";
}

void tst_log::lineFormat()
{
    QFETCH(QDateTime, when);
    QFETCH(QString, message);
    QFETCH(QByteArray, line);
    QCOMPARE(logLine(when, message), line);
}

void tst_log::appendsAndKeepsWhatWasThere()
{
    // Seeds the file with an earlier line, to show that writeLog opens it for appending rather
    // than truncating it.
    QFile existing(QString::fromLatin1(LogFile));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("old line\n");
    existing.close();
    // A fixed clock gives every line the timestamp 2012/8/31-9:5:7, so the whole file can be
    // compared byte for byte.
    setLogClock([] { return QDateTime(QDate(2012, 8, 31), QTime(9, 5, 7)); });
    writeLog(QStringLiteral("one"));
    writeLog(QStringLiteral("two"));
    QFile file(QString::fromLatin1(LogFile));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("old line\n2012/8/31-9:5:7print: one\n2012/8/31-9:5:7print: two\n"));
}

void tst_log::unopenableFileIsReportedAtEveryCall()
{
    QVERIFY(QDir().mkdir(QString::fromLatin1(LogFile))); // a folder in its place cannot be opened for appending
    int reports = 0;
    setLogFailureHandler([&reports] { ++reports; });
    writeLog(QStringLiteral("a"));
    writeLog(QStringLiteral("b"));
    // Two calls give two reports, so a failed open is not remembered and skipped on later calls.
    QCOMPARE(reports, 2);
}

void tst_log::nothingIsWrittenWhileSavingIsOff()
{
    int reports = 0;
    setLogFailureHandler([&reports] { ++reports; });
    // With saving off, writeLog neither creates the file nor reports a failure. Saving is turned
    // back on before the checks so that later cases can write.
    setSavingEnabled(false);
    writeLog(QStringLiteral("a"));
    setSavingEnabled(true);
    QVERIFY(!QFile::exists(QString::fromLatin1(LogFile)));
    QCOMPARE(reports, 0);
}

// Four threads each write 200 lines to the same file. With the fixed clock every line must start
// with the same prefix, so text mixed inside a line breaks either a prefix or the line count.
void tst_log::concurrentCallsKeepLinesWhole()
{
    setLogClock([] { return QDateTime(QDate(2012, 8, 31), QTime(9, 5, 7)); });
    constexpr int kThreads = 4;
    constexpr int kLines = 200;
    QList<QThread*> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.append(QThread::create([t] {
            for (int i = 0; i < kLines; ++i)
                writeLog(QStringLiteral("thread %1 line %2").arg(t).arg(i));
        }));
        threads.last()->start();
    }
    for (QThread* thread : threads) {
        // Waits up to ten seconds for each thread before deleting it, because a QThread must not
        // be destroyed while it is still running.
        QVERIFY(thread->wait(10000));
        delete thread;
    }
    QFile file(QString::fromLatin1(LogFile));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // Splitting on LF leaves one empty piece after the final newline, so 4 × 200 = 800 lines give
    // 801 pieces.
    QCOMPARE(lines.size(), kThreads * kLines + 1);
    // The condition i + 1 < size skips that trailing empty piece.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        QVERIFY2(lines[i].startsWith("2012/8/31-9:5:7print: thread "), lines[i].constData());
}

// minimum is the level passed to setLogLevel and level is the one given to writeLog. written is
// the expected line after the timestamp, or empty when the line is dropped. Info lines carry no
// level word, while Warning, Error and Debug lines add "warning: ", "error: " or "debug: ".
void tst_log::levels_data()
{
    QTest::addColumn<LogLevel>("minimum");
    QTest::addColumn<LogLevel>("level");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("a normal line has no level word") << LogLevel::Info << LogLevel::Info << QByteArray("print: m\n");
    QTest::newRow("a warning says so") << LogLevel::Info << LogLevel::Warning << QByteArray("print: warning: m\n");
    QTest::newRow("an error says so") << LogLevel::Info << LogLevel::Error << QByteArray("print: error: m\n");
    QTest::newRow("a trace is dropped by default") << LogLevel::Info << LogLevel::Debug << QByteArray();
    QTest::newRow("a trace is kept when asked for")
        << LogLevel::Debug << LogLevel::Debug << QByteArray("print: debug: m\n");
}

void tst_log::levels()
{
    QFETCH(LogLevel, minimum);
    QFETCH(LogLevel, level);
    QFETCH(QByteArray, written);
    setLogLevel(minimum);
    setLogClock([] { return QDateTime(QDate(2012, 8, 31), QTime(9, 5, 7)); });
    writeLog(level, QStringLiteral("m"));
    QFile file(QString::fromLatin1(LogFile));
    // A dropped line must not even create the file.
    if (written.isEmpty()) {
        QVERIFY(!file.exists());
        return;
    }
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The timestamp is prepended here because the rows hold only what follows it.
    QCOMPARE(file.readAll(), "2012/8/31-9:5:7" + written);
}

void tst_log::rotatesAtItsLimitKeepingOneOldFile()
{
    setLogClock([] { return QDateTime(QDate(2012, 8, 31), QTime(9, 5, 7)); });
    // Every "line NN" has the same length because the number is padded to two digits, so the limit
    // is exactly ten lines.
    const qint64 lineSize = logLine(QDateTime(QDate(2012, 8, 31), QTime(9, 5, 7)), QStringLiteral("line 00")).size();
    setLogLimit(lineSize * 10);
    for (int i = 0; i < 25; ++i)
        writeLog(QStringLiteral("line %1").arg(i, 2, 10, QLatin1Char('0')));
    QFile current(QString::fromLatin1(LogFile));
    QFile old(QString::fromLatin1(OldLogFile));
    QVERIFY(current.open(QIODevice::ReadOnly));
    QVERIFY(old.open(QIODevice::ReadOnly));
    const QByteArray now = current.readAll();
    const QByteArray before = old.readAll();
    QVERIFY(now.size() <= lineSize * 10);
    QVERIFY(before.size() <= lineSize * 10);
    QVERIFY(now.endsWith("line 24\n"));
    QVERIFY(now.startsWith("2012/8/31-9:5:7print: line 20\n"));
    QVERIFY(before.startsWith("2012/8/31-9:5:7print: line 10\n"));
    QVERIFY(before.endsWith("line 19\n"));
    // Exactly two files match logs.txt*, so rotation leaves no third file behind.
    QCOMPARE(QDir().entryList({QStringLiteral("logs.txt*")}, QDir::Files).size(), 2);
}

void tst_log::newLogIsTheOwnersOnly()
{
    writeLog(QStringLiteral("a"));
    // 0x0077 selects the group and other bits of QFileDevice::Permissions, and none of them may be
    // set on a newly created log.
    QCOMPARE(QFile::permissions(QString::fromLatin1(LogFile)) & 0x0077, QFileDevice::Permissions());
}

QTEST_GUILESS_MAIN(tst_log)
#include "tst_log.moc"
