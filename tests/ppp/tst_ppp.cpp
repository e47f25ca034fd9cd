/*
 * Drives PppDialler against the fake-pppd script, whose behaviour the FAKE_PPPD_* environment
 * variables choose, and checks both what the dialler reports and what it handed to pppd. init
 * gives every test a fresh temporary folder as working directory, an empty file named ttyUSB0 as
 * the port, and mode "up", so a test sets only what differs from that. The script records its
 * arguments, one per line, in the file FAKE_PPPD_ARGS names, with ".options" and ".pid" files
 * beside it, and the tests read these back. Cancelling goes through static PppDialler calls that
 * reach the whole process, so the test using it clears it before and after.
 */
#include "PppDialler.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <QThread>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace {

// A profile as the card library hands it over: its APN resolved, with that APN's login.
ConnectionProfile fixedProfile(const QString& apn = {}, const QString& user = {}, const QString& password = {},
                               int authType = DialAuthPapOrChap, const QString& pdpType = QStringLiteral("IP"))
{
    ConnectionProfile profile;
    profile.name = QStringLiteral("Work");
    // autoApn stays false: a profile still waiting for its automatic APN is refused, as
    // badProfilesNeverReachPppd shows.
    profile.autoApn = false;
    profile.apn = apn;
    profile.user = user;
    profile.password = password;
    profile.authType = authType;
    profile.pdpType = pdpType;
    return profile;
}

} // namespace

class tst_ppp : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void optionsFile_data();
    void optionsFile();
    void dialAndHangUp();
    void failures_data();
    void failures();
    void badProfilesNeverReachPppd_data();
    void badProfilesNeverReachPppd();
    void missingOrForbiddenPppd();
    void dialAsMemberOfDip();
    void timeoutEndsPppd();
    void droppedLinkIsReported();
    void cancelFromAnotherThread();
    void credentialsLeaveTheDiskOncePppdReadThem_data();
    void credentialsLeaveTheDiskOncePppdReadThem();
    void leftoversOfDeadRunsAreCleanedUp();

private:
    // The variable is read on every call; when it is unset the path starts at "/tests".
    QString fakePppd() const { return qEnvironmentVariable("CARDSUITE_SOURCE_DIR") + "/tests/ppp/fake-pppd"; }
    // Replaced in each init, which deletes the previous test's folder together with the args,
    // options and log files left in it.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_port;
};

void tst_ppp::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // Files written under relative names, such as the logs.txt that dialAndHangUp reads, land in
    // the test folder and go with it.
    QVERIFY(QDir::setCurrent(m_dir->path()));
    m_port = m_dir->filePath("ttyUSB0");
    QFile port(m_port);
    QVERIFY(port.open(QIODevice::WriteOnly));
    // Each test's args file sits in its own folder, so a missing args file proves pppd never ran
    // in that test.
    qputenv("FAKE_PPPD_ARGS", m_dir->filePath("args").toLocal8Bit());
    qputenv("FAKE_PPPD_MODE", "up");
    // dialAsMemberOfDip sets these and may stop before unsetting them; clearing them here keeps
    // that from reaching later tests.
    qunsetenv("FAKE_PPPD_NONROOT");
    qunsetenv("FAKE_PPPD_PEERS_DIR");
}

// The options file pppd reads for a profile: credentials only when the profile logs in, the protocols
// the authentication type refuses, IPv6 only when asked for.
void tst_ppp::optionsFile_data()
{
    QTest::addColumn<int>("auth");
    QTest::addColumn<QString>("pdp");
    QTest::addColumn<QByteArray>("options"); // "-": no options file at all
    const QByteArray login = "user \"u\"\npassword \"p\"\n";
    // With PAP or CHAP allowed nothing is refused, so the options file holds only the two login
    // lines.
    QTest::newRow("PAP or CHAP, IPv4") << int(DialAuthPapOrChap) << "IP" << login;
    QTest::newRow("PAP only") << int(DialAuthPap) << "IP"
                              << login + "refuse-chap\nrefuse-mschap\nrefuse-mschap-v2\nrefuse-eap\n";
    QTest::newRow("CHAP only") << int(DialAuthChap) << "IP" << login + "refuse-pap\nrefuse-eap\n";
    // The test still passes the login "u"/"p", yet the expected file has no login lines: with no
    // authentication the credentials are dropped.
    QTest::newRow("none: no login sent, every protocol refused")
        << int(DialAuthNone) << "IP"
        << QByteArray("refuse-pap\nrefuse-chap\nrefuse-mschap\nrefuse-mschap-v2\nrefuse-eap\n");
    // "IPV6" gives both "+ipv6" and "noip"; "IPV4V6" below gives "+ipv6" alone and keeps IPv4.
    QTest::newRow("IPv6 only") << int(DialAuthPapOrChap) << "IPV6" << login + "+ipv6\nnoip\n";
    QTest::newRow("IPv4 and IPv6") << int(DialAuthPapOrChap) << "IPV4V6" << login + "+ipv6\n";
}

void tst_ppp::optionsFile()
{
    QFETCH(int, auth);
    QFETCH(QString, pdp);
    QFETCH(QByteArray, options);
    PppDialler dialler(fakePppd());
    // Empty APN with the login "u"/"p"; the options are compared byte for byte, so line order and
    // the quoting of values matter.
    QCOMPARE(dialler.connectLink(m_port, fixedProfile("", "u", "p", auth, pdp)), DialFailure::None);
    // The options pppd was given are read back from args.options beside the args file, since the
    // dialler's own file may already be deleted.
    QFile file(m_dir->filePath("args.options"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), options);
    QCOMPARE(dialler.hangUp(), DialFailure::None);
}

void tst_ppp::dialAndHangUp()
{
    PppDialler dialler(fakePppd());
    // A password with a space and a quote checks that neither credential reaches the command line
    // or the log.
    const ConnectionProfile profile = fixedProfile("corp.example", "office", "pa ss\"word");
    QCOMPARE(dialler.connectLink(m_port, profile), DialFailure::None);
    QVERIFY(dialler.isUp());
    // A second dial while the link is up is refused with AlreadyUp, so the args file still holds
    // the first run's arguments.
    QCOMPARE(dialler.connectLink(m_port, profile), DialFailure::AlreadyUp);

    QFile argsFile(m_dir->filePath("args"));
    QVERIFY(argsFile.open(QIODevice::ReadOnly));
    const QList<QByteArray> args = argsFile.readAll().split('\n');
    // The port path comes first among pppd's arguments.
    QCOMPARE(args.first(), m_port.toLocal8Bit());
    QVERIFY(!args.contains("pa ss\"word")); // credentials never on the command line
    QVERIFY(!args.contains("office"));

    QFile log("logs.txt");
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray logged = log.readAll();
    // pppd's output is expected in logs.txt, each line after a "print: " prefix, while the
    // password never is.
    QVERIFY(logged.contains("print: pppd: local  IP address 10.64.64.64"));
    QVERIFY(!logged.contains("pa ss"));

    QCOMPARE(dialler.hangUp(), DialFailure::None);
    QVERIFY(!dialler.isUp());
    // A second hang-up reports NotConnected rather than acting again.
    QCOMPARE(dialler.hangUp(), DialFailure::NotConnected);
}

void tst_ppp::failures_data()
{
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<DialFailure>("failure");
    QTest::newRow("no carrier") << QByteArray("nocarrier") << DialFailure::NoCarrier;
    QTest::newRow("authentication refused") << QByteArray("auth") << DialFailure::Authentication;
    QTest::newRow("privileged option refused") << QByteArray("perm") << DialFailure::NoPermission;
    QTest::newRow("kernel without PPP") << QByteArray("nokernel") << DialFailure::KernelLacksPpp;
    QTest::newRow("port locked by another program") << QByteArray("busy") << DialFailure::PortBusy;
}

void tst_ppp::failures()
{
    QFETCH(QByteArray, mode);
    QFETCH(DialFailure, failure);
    // The mode makes the script fail the way the row names; each failure must map to its own
    // DialFailure.
    qputenv("FAKE_PPPD_MODE", mode);
    PppDialler dialler(fakePppd());
    QCOMPARE(dialler.connectLink(m_port, fixedProfile()), failure);
    QVERIFY(!dialler.isUp());
    // A failed dial keeps pppd's output, so the caller can still show why it failed.
    QVERIFY(!dialler.lastOutput().isEmpty());
}

void tst_ppp::badProfilesNeverReachPppd_data()
{
    QTest::addColumn<ConnectionProfile>("profile");
    // Each row must be refused with BadProfile before any process starts.
    QTest::newRow("APN with a quote") << fixedProfile("evil\"apn");
    QTest::newRow("APN with a space") << fixedProfile("my apn");
    QTest::newRow("APN with a shell character") << fixedProfile("apn;reboot");
    // A line break in the user would begin a line "noauth" of its own in the options file.
    QTest::newRow("user with a line break") << fixedProfile("", "a\nnoauth", "x");
    QTest::newRow("password with a control character") << fixedProfile("", "a", QString("x\x01y"));
    ConnectionProfile automatic = fixedProfile("preferred.example", "stored", "login");
    automatic.autoApn = true;
    // With autoApn still set the profile counts as not looked up, even though apn already holds a
    // value, and is refused.
    QTest::newRow("automatic APN not yet looked up") << automatic;
}

void tst_ppp::badProfilesNeverReachPppd()
{
    QFETCH(ConnectionProfile, profile);
    PppDialler dialler(fakePppd());
    QCOMPARE(dialler.connectLink(m_port, profile), DialFailure::BadProfile);
    // init made a fresh folder, so an absent args file shows pppd was never started.
    QVERIFY(!QFile::exists(m_dir->filePath("args")));
}

void tst_ppp::missingOrForbiddenPppd()
{
    // A path with no file behind it gives PppdMissing.
    QCOMPARE(PppDialler(m_dir->filePath("no-pppd")).connectLink(m_port, fixedProfile()), DialFailure::PppdMissing);
    QFile notExecutable(m_dir->filePath("pppd"));
    QVERIFY(notExecutable.open(QIODevice::WriteOnly));
    // An existing file without execute permission is told apart from a missing one and gives
    // NoPermission.
    notExecutable.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QCOMPARE(PppDialler(notExecutable.fileName()).connectLink(m_port, fixedProfile()), DialFailure::NoPermission);
}

// A member of dip may not give privileged options on pppd's command line; they come from the peers file the
// package installs, which pppd reads on "call".
void tst_ppp::dialAsMemberOfDip()
{
    // The script acts as a non-root user and looks for peers files in the folder
    // FAKE_PPPD_PEERS_DIR names.
    qputenv("FAKE_PPPD_NONROOT", "1");
    const QString peersDir = m_dir->filePath("peers");
    QVERIFY(QDir().mkpath(peersDir));
    qputenv("FAKE_PPPD_PEERS_DIR", peersDir.toLocal8Bit());
    const QString peers = peersDir + "/cardsuite";

    PppDialler dialler(fakePppd());
    // Not root, so privileged options must come from the peers file at this path; while it does
    // not exist connectLink returns PeersMissing without starting pppd.
    dialler.setPrivileges(false, peers);
    QCOMPARE(dialler.connectLink(m_port, fixedProfile("corp.example", "office", "secret")), DialFailure::PeersMissing);
    QVERIFY(!QFile::exists(m_dir->filePath("args"))); // pppd was not run

    // The packaged peers file is installed under the name cardsuite, the name pppd is told to
    // "call".
    QVERIFY(QFile::copy(qEnvironmentVariable("CARDSUITE_SOURCE_DIR") + "/packaging/ppp-peers", peers));
    QCOMPARE(dialler.connectLink(m_port, fixedProfile("corp.example", "office", "secret")), DialFailure::None);
    QFile argsFile(m_dir->filePath("args"));
    QVERIFY(argsFile.open(QIODevice::ReadOnly));
    const QList<QByteArray> args = argsFile.readAll().split('\n');
    QVERIFY(args.indexOf("call") >= 0);
    QCOMPARE(args.value(args.indexOf("call") + 1), QByteArray("cardsuite"));
    // None of these privileged options may appear on the command line of an unprivileged run.
    for (const char* privileged : {"noauth", "name", "linkname", "plugin", "allow-ip", "domain", "privgroup"})
        QVERIFY2(!args.contains(privileged), privileged);
    QCOMPARE(dialler.hangUp(), DialFailure::None);

    // Root without the file gives the option itself, so a build that was never installed still dials.
    qunsetenv("FAKE_PPPD_NONROOT");
    QVERIFY(QFile::remove(peers));
    // As root with the peers file gone, the dialler puts "noauth" on the command line itself.
    dialler.setPrivileges(true, peers);
    QCOMPARE(dialler.connectLink(m_port, fixedProfile()), DialFailure::None);
    // Reopened to read the arguments the new run wrote over the earlier ones.
    argsFile.close();
    QVERIFY(argsFile.open(QIODevice::ReadOnly));
    QVERIFY(argsFile.readAll().split('\n').contains("noauth"));
    QCOMPARE(dialler.hangUp(), DialFailure::None);
}

void tst_ppp::timeoutEndsPppd()
{
    qputenv("FAKE_PPPD_MODE", "silent");
    PppDialler dialler(fakePppd());
    // An 800 ms deadline; in silent mode the script never reports success or failure, so
    // connectLink must end pppd and return Timeout.
    QCOMPARE(dialler.connectLink(m_port, fixedProfile(), 800), DialFailure::Timeout);
    QVERIFY(!dialler.isUp());
}

void tst_ppp::droppedLinkIsReported()
{
    PppDialler dialler(fakePppd());
    // The spy is attached before dialling so it cannot miss linkDown.
    QSignalSpy down(&dialler, &PppDialler::linkDown);
    QCOMPARE(dialler.connectLink(m_port, fixedProfile()), DialFailure::None);
    // The network drops the call: pppd ends on its own.
    QFile pidFile(m_dir->filePath("args.pid"));
    QVERIFY(pidFile.open(QIODevice::ReadOnly));
    // SIGTERM to the pid the script wrote in args.pid ends pppd as a dropped call would.
    QVERIFY(::kill(pidFile.readAll().trimmed().toInt(), SIGTERM) == 0);
    // wait runs the event loop for up to 5 s while waiting for linkDown.
    QVERIFY(down.wait(5000));
    QVERIFY(!dialler.isUp());
}

void tst_ppp::cancelFromAnotherThread()
{
    // A silent card holds pppd in its chat; a cancel from the GUI thread ends it long before the deadline.
    qputenv("FAKE_PPPD_MODE", "silent");
    // The cancel flag belongs to the whole process; one left over from an earlier test would end
    // this dial at once.
    PppDialler::clearCancel();
    PppDialler dialler(fakePppd());
    QElapsedTimer took;
    took.start();
    // Cancels after 500 ms from a second thread while connectLink blocks this one.
    std::unique_ptr<QThread> canceller(QThread::create([] {
        QThread::msleep(500);
        PppDialler::cancel(false);
    }));
    canceller->start();
    // A 60 s deadline, so only the cancel can explain an early Cancelled.
    QCOMPARE(dialler.connectLink(m_port, fixedProfile(), 60000), DialFailure::Cancelled);
    // About 500 ms of sleep plus the time to end pppd; the 3 s bound shows the deadline was not
    // waited out.
    QVERIFY2(took.elapsed() < 3000, qPrintable(QString::number(took.elapsed())));
    QVERIFY(!dialler.isUp());
    canceller->wait();

    // A standing link is left alone by a plain cancel and ended by one that asks for it.
    qputenv("FAKE_PPPD_MODE", "up");
    PppDialler::clearCancel();
    QSignalSpy down(&dialler, &PppDialler::linkDown);
    QCOMPARE(dialler.connectLink(m_port, fixedProfile()), DialFailure::None);
    // cancel(false) leaves a link that is already up alone: no linkDown within 500 ms.
    PppDialler::cancel(false);
    QVERIFY(!down.wait(500));
    PppDialler::cancel(true);
    QVERIFY(down.wait(5000));
    // Cleared again so the flag cannot reach later tests.
    PppDialler::clearCancel();
}

void tst_ppp::credentialsLeaveTheDiskOncePppdReadThem_data()
{
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<int>("result");
    QTest::newRow("the link comes up") << QByteArray("up") << int(DialFailure::None);
    QTest::newRow("the dial fails") << QByteArray("nocarrier") << int(DialFailure::NoCarrier);
    QTest::newRow("pppd hangs until the deadline") << QByteArray("silent") << int(DialFailure::Timeout);
}

// The options file holds the password: it is gone once pppd has read it, not left for the whole
// connection (or, after a kill, for good); and pppd carries the tag of the run that started it.
void tst_ppp::credentialsLeaveTheDiskOncePppdReadThem()
{
    QFETCH(QByteArray, mode);
    QFETCH(int, result);
    QTemporaryDir runtime;
    // The options file is created under XDG_RUNTIME_DIR; pointing it at a fresh folder lets the
    // test check the path pppd was given.
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    // Owner-only, as a runtime folder normally is.
    QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("FAKE_PPPD_MODE", mode);
    PppDialler dialler(fakePppd());
    const ConnectionProfile profile = fixedProfile("corp.example", "office", "secret");
    // A 2 s deadline, so the silent row ends as Timeout quickly.
    QCOMPARE(int(dialler.connectLink(m_port, profile, 2000)), result);
    QFile argsFile(m_dir->filePath("args"));
    QVERIFY(argsFile.open(QIODevice::ReadOnly));
    const QList<QByteArray> args = argsFile.readAll().split('\n');
    // The options path follows "file" in pppd's arguments.
    const qsizetype file = args.indexOf("file");
    QVERIFY(file > 0);
    const QString options = QString::fromLocal8Bit(args[file + 1]);
    QVERIFY2(options.startsWith(runtime.path() + "/cardsuite-ppp-"), qPrintable(options));
    // In all three outcomes the file must already be gone once connectLink returns.
    QVERIFY2(!QFile::exists(options), qPrintable(options));
    const qsizetype tag = args.indexOf("ipparam");
    QVERIFY(tag > 0);
    // The tag is "cardsuite-" and this process's pid; cleanUpAfterDeadRuns tells a dead owner's
    // pppd from a living one's by it.
    QCOMPARE(args[tag + 1], "cardsuite-" + QByteArray::number(QCoreApplication::applicationPid()));
    // Its result goes unchecked: after the failed and timed-out rows nothing is up.
    dialler.hangUp();
    qunsetenv("XDG_RUNTIME_DIR");
}

// A run killed outright leaves its pppd up with no owner, and its folder behind; the next start ends the one
// and removes the other, and leaves a living run's alone.
void tst_ppp::leftoversOfDeadRunsAreCleanedUp()
{
    QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    // The child exits and is reaped at once, giving a pid of a process that no longer runs.
    const pid_t dead = ::fork();
    if (dead == 0)
        ::_exit(0);
    QCOMPARE(::waitpid(dead, nullptr, 0), dead);
    const qint64 alive = QCoreApplication::applicationPid();

    QDir base(runtime.path());
    // Folder names carry the owning pid between the prefix and a suffix; only the pid decides
    // which folder goes.
    const QString deadFolder = QStringLiteral("cardsuite-ppp-%1-AbCdEf").arg(dead);
    const QString liveFolder = QStringLiteral("cardsuite-ppp-%1-GhIjKl").arg(alive);
    for (const QString& folder : {deadFolder, liveFolder}) {
        QVERIFY(base.mkdir(folder));
        QFile options(base.filePath(folder + "/options"));
        QVERIFY(options.open(QIODevice::WriteOnly));
    }
    // Starts a process whose argv[0] is "pppd" and whose arguments end with "ipparam
    // cardsuite-<owner>", as a dialler's pppd shows in /proc.
    const auto pppd = [](qint64 owner) {
        auto* process = new QProcess;
        process->start("/bin/bash", {"-c", "exec -a pppd /usr/bin/python3 -c 'import time; time.sleep(60)' "
                                           "ipparam cardsuite-" +
                                               QString::number(owner)});
        return process;
    };
    std::unique_ptr<QProcess> orphan(pppd(dead));
    std::unique_ptr<QProcess> owned(pppd(alive));
    QVERIFY(orphan->waitForStarted());
    QVERIFY(owned->waitForStarted());
    // Until bash has replaced itself with the named program, /proc shows no pppd; on a busy machine that
    // takes longer than any fixed pause.
    const auto namedPppd = [](const QProcess& process) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(process.processId()));
        return cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().startsWith("pppd");
    };
    // Waits up to 10 s for both processes to show as pppd in /proc.
    QTRY_VERIFY_WITH_TIMEOUT(namedPppd(*orphan) && namedPppd(*owned), 10000);

    PppDialler::cleanUpAfterDeadRuns();
    // The orphan, tagged with a dead pid, must be ended.
    QVERIFY(orphan->waitForFinished(5000));
    // The owned one, tagged with this live process's pid, must still run after 500 ms.
    QVERIFY(!owned->waitForFinished(500));
    QVERIFY(!base.exists(deadFolder));
    QVERIFY(base.exists(liveFolder));
    // Ended here, since the cleanup left it running.
    owned->kill();
    owned->waitForFinished();
    qunsetenv("XDG_RUNTIME_DIR");
}

// A QCoreApplication is enough; no widgets are used.
QTEST_GUILESS_MAIN(tst_ppp)
#include "tst_ppp.moc"
