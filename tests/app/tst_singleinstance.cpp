/*
 * Checks SingleInstance, which lets one process claim a data folder and lets a later claim on the
 * same folder prompt the first one. claim() leaves a lock file and a listening local socket, and a
 * claim that loses makes the winner emit raiseRequested. Writing the line "raise\n" to the socket
 * has the same effect. init() gives each case a fresh temporary data folder, and most cases play
 * both sides in this one process. One case forks a child to hold the lock and then kills it. The
 * lock's folder depends on XDG_RUNTIME_DIR, which one case changes and restores.
 */
#include "SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

// The lock and the socket that keep one program per data folder, driven in one process: a second object on
// the same folder plays the second start.
class tst_singleinstance : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void secondStartRaisesTheFirst();
    void otherFolderRunsBesideIt();
    void socketLeftByADeadInstanceIsReplaced();
    void onlyTheRaiseLineRaises_data();
    void onlyTheRaiseLineRaises();
    void socketIsTheUsersAlone();
    void socketGoesWithTheInstance();
    void lockOfAKilledInstanceIsTakenOver();
    void lockFileOfAnotherUserIsNotObeyed();
    void lockLivesWhereOnlyTheUserWrites_data();
    void lockLivesWhereOnlyTheUserWrites();

private:
    // The path comes from the data folder alone, so a test can reach it before any instance exists
    // or after one is gone.
    QString socketPath() const { return SingleInstance::socketPathFor(m_dir->path()); }
    // Replaced before every test, so no lock or socket carries over from the case before.
    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {

// What another process would send, written straight to the socket.
bool send(const QString& path, const QByteArray& bytes)
{
    // connect fails when nothing listens there, so the result is false. An empty byte array writes
    // 0 bytes, which equals its size and counts as sent.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::copy(name.begin(), name.end(), address.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool sent = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
                      ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    ::close(fd);
    return sent;
}

} // namespace

// Qt Test calls init before each test function. Assigning a new directory deletes the previous one
// and everything in it.
void tst_singleinstance::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
}

void tst_singleinstance::secondStartRaisesTheFirst()
{
    SingleInstance first(m_dir->path());
    QVERIFY(first.claim());
    // The spy is made after the first claim, so only raises caused by later claims or connections
    // are counted.
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);
    SingleInstance second(m_dir->path());
    QVERIFY(!second.claim());
    // QTRY_COMPARE keeps the event loop running, which gives the first instance the chance to
    // accept the connection and read it.
    QTRY_COMPARE(raised.count(), 1);
}

void tst_singleinstance::otherFolderRunsBesideIt()
{
    SingleInstance first(m_dir->path());
    QVERIFY(first.claim());
    QTemporaryDir otherFolder;
    // A different folder gets a different socket and lock, so this claim succeeds beside the
    // first.
    SingleInstance other(otherFolder.path());
    QVERIFY(other.claim());
}

void tst_singleinstance::socketLeftByADeadInstanceIsReplaced()
{
    // A plain file stands where the socket goes. The claim must still succeed, and the raise that
    // follows shows a listening socket replaced it.
    QFile stale(socketPath());
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.close();
    SingleInstance first(m_dir->path());
    QVERIFY(first.claim());
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);
    QVERIFY(send(socketPath(), "raise\n"));
    QTRY_COMPARE(raised.count(), 1);
}

void tst_singleinstance::onlyTheRaiseLineRaises_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("raises");
    QTest::newRow("the raise line") << QByteArray("raise\n") << 1;
    // Nothing is written, but send still returns true because a zero-byte write matches the zero
    // size.
    QTest::newRow("a connection that says nothing") << QByteArray() << 0;
    QTest::newRow("another word") << QByteArray("quit\n") << 0;
    // Without the line end the word alone does not raise.
    QTest::newRow("raise without its line end") << QByteArray("raise") << 0;
}

void tst_singleinstance::onlyTheRaiseLineRaises()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, raises);
    SingleInstance first(m_dir->path());
    QVERIFY(first.claim());
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);
    QVERIFY(send(socketPath(), bytes));
    // The raise line after it is still heard: a peer that said something else did not stop the listening.
    QVERIFY(send(socketPath(), "raise\n"));
    QTRY_COMPARE(raised.count(), raises + 1);
    // Waiting a little longer and comparing again catches a raise that arrives late, not just one
    // that is missing.
    QTest::qWait(50);
    QCOMPARE(raised.count(), raises + 1);
}

void tst_singleinstance::socketIsTheUsersAlone()
{
    SingleInstance first(m_dir->path());
    QVERIFY(first.claim());
    struct stat info {
    };
    QCOMPARE(::stat(QFile::encodeName(socketPath()).constData(), &info), 0);
    QVERIFY(S_ISSOCK(info.st_mode));
    // Only the permission bits are compared, and they must give read and write to the owner and
    // nothing to group or others.
    QCOMPARE(info.st_mode & 0777, 0600u);
}

void tst_singleinstance::socketGoesWithTheInstance()
{
    {
        SingleInstance first(m_dir->path());
        QVERIFY(first.claim());
        QVERIFY(QFile::exists(socketPath()));
    }
    // Destroying the instance removes the socket file, and a new claim on the same folder then
    // succeeds.
    QVERIFY(!QFile::exists(socketPath()));
    SingleInstance again(m_dir->path());
    QVERIFY(again.claim());
}

// An instance killed outright (SIGKILL, a crash) leaves its lock file behind; the next start runs.
void tst_singleinstance::lockOfAKilledInstanceIsTakenOver()
{
    // The pipe lets the parent block until the child has really claimed; otherwise whileItRuns
    // could claim first and the test would prove nothing.
    int ready[2];
    QCOMPARE(::pipe(ready), 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    // The child claims, reports '1' or '0' through the pipe, then sits in pause() until killed;
    // _exit, if reached, leaves without the test framework's teardown or atexit handlers.
    if (child == 0) {
        SingleInstance held(m_dir->path());
        const char claimed = held.claim() ? '1' : '0';
        (void)!::write(ready[1], &claimed, 1);
        ::pause();
        ::_exit(0);
    }
    char claimed = 0;
    // Blocks until the child has written its byte.
    QCOMPARE(::read(ready[0], &claimed, 1), 1);
    QCOMPARE(claimed, '1');
    SingleInstance whileItRuns(m_dir->path());
    QVERIFY(!whileItRuns.claim());
    ::kill(child, SIGKILL);
    // Reaping the child ensures it has ended before the next claim. Its lock file stays behind,
    // and the next claim must succeed despite it.
    QCOMPARE(::waitpid(child, nullptr, 0), child);
    ::close(ready[0]);
    ::close(ready[1]);
    SingleInstance next(m_dir->path());
    QVERIFY(next.claim());
}

// A lock file made by another user (who could hold it to keep the program from starting) is not obeyed.
void tst_singleinstance::lockFileOfAnotherUserIsNotObeyed()
{
    // Giving a file to another owner with fchown needs root, so other users skip.
    if (::getuid() != 0)
        QSKIP("making a file of another user needs root");
    const QByteArray lockPath = QFile::encodeName(socketPath() + QStringLiteral(".lock"));
    const int foreign = ::open(lockPath.constData(), O_RDWR | O_CREAT, 0666);
    QVERIFY(foreign >= 0);
    // The owner becomes uid and gid 65534, not root, who runs this test.
    QCOMPARE(::fchown(foreign, 65534, 65534), 0);
    // This process holds an exclusive flock on that file through its own open file description. A
    // claim that honoured this file could not succeed.
    QCOMPARE(::flock(foreign, LOCK_EX | LOCK_NB), 0);
    SingleInstance first(m_dir->path());
    QVERIFY(first.claim());
    ::close(foreign);
    ::unlink(lockPath.constData());
}

void tst_singleinstance::lockLivesWhereOnlyTheUserWrites_data()
{
    // "open" stands for mode 0755 and "private" for 0700; "" leaves the variable unset.
    QTest::addColumn<QString>("runtime"); // "private", "open" (mode 0755) or "" (unset)
    QTest::addColumn<bool>("inRuntime");  // else in the data folder
    QTest::newRow("the user's runtime folder") << "private" << true;
    QTest::newRow("a runtime folder others can read is not used") << "open" << false;
    QTest::newRow("no runtime folder: the data folder") << "" << false;
}

// Never a predictable name in /tmp: another user could make the lock there first.
void tst_singleinstance::lockLivesWhereOnlyTheUserWrites()
{
    QFETCH(QString, runtime);
    QFETCH(bool, inRuntime);
    // qgetenv returns a null array when the variable is unset, which isNull tells apart from a set
    // but empty value, so the guard can restore either state.
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    // The guard also runs when a QVERIFY returns early, so a failed row never leaves the variable
    // changed for the rows after it.
    const auto restore = qScopeGuard([&saved] {
        if (saved.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", saved);
    });
    QTemporaryDir runtimeDir;
    // The mode is set in every row, including the unset one, where the folder is simply not named.
    QVERIFY(::chmod(QFile::encodeName(runtimeDir.path()).constData(), runtime == "open" ? 0755 : 0700) == 0);
    if (runtime.isEmpty())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir.path()));

    SingleInstance first(m_dir->path());
    QVERIFY(first.claim());
    // Lock and socket are expected together: in the runtime folder only when it is private,
    // otherwise in the data folder.
    const QString folder = inRuntime ? runtimeDir.path() : m_dir->path();
    const QString key = SingleInstance::keyFor(m_dir->path());
    QVERIFY(QFile::exists(QDir(folder).filePath(key + QStringLiteral(".lock"))));
    QVERIFY(QFile::exists(QDir(folder).filePath(key)));
    // Nothing may appear under a fixed name in the system temporary folder.
    QVERIFY(!QFile::exists(QDir::temp().filePath(key + QStringLiteral(".lock"))));
    SingleInstance second(m_dir->path());
    // The lock holds wherever it lives: a second claim on the same data folder loses.
    QVERIFY(!second.claim());
}

QTEST_GUILESS_MAIN(tst_singleinstance)
#include "tst_singleinstance.moc"
