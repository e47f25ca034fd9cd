#include "AppSettings.h"
#include "d_setINI.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

// The program itself, started as a user would: what only a whole process shows (signals, a second copy).
class tst_process : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void signalEndsTheFirstStartBoxes_data();
    void signalEndsTheFirstStartBoxes();
    void secondStartRaisesTheFirstAndEnds();
    void commandLine_data();
    void commandLine();
    void librariesNeverComeFromTheCurrentFolder();
    void pluginsNeverComeFromTheCurrentFolder();

private:
    std::unique_ptr<QProcess> start(const QString& home);
    void writeSettings(const QString& home);
    static bool endsWithin(QProcess& process, int ms);

    // A QProcess still running when the test ends is killed by its destructor.
    std::unique_ptr<QTemporaryDir> m_dir;
};

std::unique_ptr<QProcess> tst_process::start(const QString& home)
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CARDSUITE_HOME"), home);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // No card: the ports named here do not exist, so nothing waits on a real device.
    env.insert(QStringLiteral("CARDSUITE_CONTROL_PORT"), home + QStringLiteral("/no-such-port"));
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(QStringLiteral(CARDSUITE_BINARY), {});
    return process;
}

void tst_process::writeSettings(const QString& home)
{
    d_setINI ini(home + QStringLiteral("/AppSetting.ini"));
    ini.writeDefaults(QDate::currentDate());
    QVERIFY(ini.sync());
    writeDefaultProfile(home + QStringLiteral("/Profile.ini"));
}

bool tst_process::endsWithin(QProcess& process, int ms)
{
    return process.waitForFinished(ms) && process.exitStatus() == QProcess::NormalExit;
}

void tst_process::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
}

void tst_process::signalEndsTheFirstStartBoxes_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM (logout)") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void tst_process::signalEndsTheFirstStartBoxes()
{
    QFETCH(int, signal);
    // An empty folder: the "not found" boxes open before the main window and wait for a click.
    auto program = start(m_dir->path());
    QVERIFY(program->waitForStarted(5000));
    // The window logs before it looks for its files; the box follows at once.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_dir->filePath("logs.txt")), 10000);
    QTest::qWait(500);
    QVERIFY(!QFile::exists(m_dir->filePath("AppSetting.ini"))); // still waiting on its box
    QCOMPARE(program->state(), QProcess::Running);
    ::kill(pid_t(program->processId()), signal);
    QVERIFY2(endsWithin(*program, 2000), "the program went on after the signal");
    QCOMPARE(program->exitCode(), 0);
}

void tst_process::secondStartRaisesTheFirstAndEnds()
{
    writeSettings(m_dir->path());
    auto first = start(m_dir->path());
    QVERIFY(first->waitForStarted(5000));
    QTRY_VERIFY_WITH_TIMEOUT(QFile(m_dir->filePath("logs.txt")).size() > 0, 10000);

    QElapsedTimer took;
    took.start();
    auto second = start(m_dir->path());
    QVERIFY2(endsWithin(*second, 5000), "a second copy runs on the same data folder");
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(first->state(), QProcess::Running);

    // Another data folder is another program's: both run.
    QTemporaryDir other;
    writeSettings(other.path());
    auto third = start(other.path());
    QVERIFY(!third->waitForFinished(1500));

    ::kill(pid_t(first->processId()), SIGTERM);
    ::kill(pid_t(third->processId()), SIGTERM);
    QVERIFY(endsWithin(*first, 3000));
    QVERIFY(endsWithin(*third, 3000));
}

void tst_process::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("display");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");
    // Help and version need no display: a terminal without one (ssh, a package check) gets its answer.
    QTest::newRow("--version") << QStringList{"--version"} << false << 0 << "cardsuite " CARDSUITE_VERSION "\n";
    QTest::newRow("-v") << QStringList{"-v"} << false << 0 << "cardsuite " CARDSUITE_VERSION "\n";
    QTest::newRow("--help") << QStringList{"--help"} << false << 0 << "Usage: cardsuite [OPTION]...";
    QTest::newRow("-h after a Qt option") << QStringList{"-style", "fusion", "-h"} << false << 0 << "--version";
    QTest::newRow("unknown option") << QStringList{"--bogus"} << true << 2 << "unknown option or argument '--bogus'";
    QTest::newRow("stray argument") << QStringList{"file.txt"} << true << 2 << "Try 'cardsuite --help'.";
}

void tst_process::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, display);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!display) {
        env.remove("QT_QPA_PLATFORM");
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
    }
    env.insert("CARDSUITE_HOME", m_dir->path());
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(CARDSUITE_BINARY), arguments);
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), exitCode);
    const QString said = QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
    QVERIFY2(said.contains(output), qPrintable(said));
    QVERIFY(QDir(m_dir->path()).entryList(QDir::Files).isEmpty()); // nothing was started
}

// Started from a folder that holds files named as its libraries (a download folder, say), the program still
// loads its own and Qt's: no search path of the program or of its libraries may name the current folder.
void tst_process::librariesNeverComeFromTheCurrentFolder()
{
    for (const char* name : {"libQt6Core.so.6", "libQt6Widgets.so.6", "libcardsuite_core.so", "libcontactsync.so",
                             "libsqlite3.so.0", "libstdc++.so.6"}) {
        QFile planted(m_dir->filePath(QLatin1String(name)));
        QVERIFY(planted.open(QIODevice::WriteOnly));
        planted.write("not a library\n");
    }
    QProcess process;
    process.setWorkingDirectory(m_dir->path());
    process.start(QStringLiteral(CARDSUITE_BINARY), {QStringLiteral("--version")});
    QVERIFY(process.waitForFinished(10000));
    const QString said = QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(said, QStringLiteral("cardsuite " CARDSUITE_VERSION "\n"));
}

// Qt looks for its plugins (styles, image formats, the display's platform) in the folders of its library path.
// A "plugins" folder in the folder the program is started from is not one of them: started from a download
// folder, the program would run whatever library lies there under a style's name.
void tst_process::pluginsNeverComeFromTheCurrentFolder()
{
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("plugins/styles")));
    QVERIFY(QFile::copy(QStringLiteral(PLANTED_PLUGIN), m_dir->filePath(QStringLiteral("plugins/styles/") +
                                                                           QFileInfo(PLANTED_PLUGIN).fileName())));
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CARDSUITE_HOME"), m_dir->filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(m_dir->path());
    // The style is made with the application; the stray argument then ends the program before any window.
    process.start(QStringLiteral(CARDSUITE_BINARY), {QStringLiteral("-style"), QStringLiteral("planted"),
                                                     QStringLiteral("stray-argument")});
    QVERIFY(process.waitForFinished(10000));
    const QString said = QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
    QVERIFY2(!said.contains(QStringLiteral("planted plugin loaded")), qPrintable(said));
    QCOMPARE(process.exitCode(), 2);
    QVERIFY2(said.contains(QStringLiteral("unknown option or argument 'stray-argument'")), qPrintable(said));
}

QTEST_GUILESS_MAIN(tst_process)
#include "tst_process.moc"
