// links: cardsuite_app
#include "SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <windows.h>

// One running program per data folder on Windows: the first start holds the session's named mutex and
// serves the pipe of the same key; a second start is refused and its request to raise the window reaches
// the first, which keeps serving after peers that said nothing useful.
class tst_win_singleinstance : public QObject
{
    Q_OBJECT
private slots:
    void secondStartRaisesTheFirst();
    void otherFolderRunsBesideIt();
    void nextStartClaimsOnceTheFirstHasEnded();
    void sameFolderInAnotherCaseIsTheSameInstance();
    void strayPeersDoNotRaise_data();
    void strayPeersDoNotRaise();
};

namespace {

// A client of the pipe that is not a second start: says `bytes` (perhaps nothing) and goes.
bool sayOnPipe(const QString& pipe, const QByteArray& bytes)
{
    HANDLE handle = CreateFileW(reinterpret_cast<const wchar_t*>(pipe.utf16()), GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok = bytes.isEmpty() || WriteFile(handle, bytes.constData(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(handle);
    return ok;
}

// The pipe serves one peer at a time: a client finds it busy until the event loop has let the last one go.
bool sayWhenFree(const QString& pipe, const QByteArray& bytes)
{
    const QDeadlineTimer deadline(5000);
    while (!sayOnPipe(pipe, bytes)) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(20);
    }
    return true;
}

} // namespace

void tst_win_singleinstance::secondStartRaisesTheFirst()
{
    QTemporaryDir dir;
    SingleInstance first(dir.path());
    QVERIFY(first.claim());
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);
    SingleInstance second(dir.path());
    QVERIFY(!second.claim());
    QTRY_COMPARE_WITH_TIMEOUT(raised.count(), 1, 5000);
    // The pipe is served again for the start after.
    SingleInstance third(dir.path());
    QVERIFY(!third.claim());
    QTRY_COMPARE_WITH_TIMEOUT(raised.count(), 2, 5000);
}

void tst_win_singleinstance::otherFolderRunsBesideIt()
{
    QTemporaryDir dir;
    QTemporaryDir otherDir;
    SingleInstance first(dir.path());
    QVERIFY(first.claim());
    SingleInstance other(otherDir.path());
    QVERIFY(other.claim());
    QVERIFY(SingleInstance::keyFor(dir.path()) != SingleInstance::keyFor(otherDir.path()));
}

void tst_win_singleinstance::nextStartClaimsOnceTheFirstHasEnded()
{
    QTemporaryDir dir;
    {
        SingleInstance first(dir.path());
        QVERIFY(first.claim());
    }
    SingleInstance next(dir.path());
    QVERIFY(next.claim());
    QSignalSpy raised(&next, &SingleInstance::raiseRequested);
    SingleInstance second(dir.path());
    QVERIFY(!second.claim());
    QTRY_COMPARE_WITH_TIMEOUT(raised.count(), 1, 5000);
}

// Windows compares paths without regard to case: "C:\Users\Ann\AppData" and "c:\users\ann\appdata" are one
// folder, so a second start through either is refused.
void tst_win_singleinstance::sameFolderInAnotherCaseIsTheSameInstance()
{
    QTemporaryDir dir;
    const QString native = QDir::toNativeSeparators(dir.path());
    QCOMPARE(SingleInstance::keyFor(native.toUpper()), SingleInstance::keyFor(dir.path().toLower()));
    SingleInstance first(dir.path());
    QVERIFY(first.claim());
    SingleInstance second(native.toUpper());
    QVERIFY(!second.claim());
}

void tst_win_singleinstance::strayPeersDoNotRaise_data()
{
    QTest::addColumn<QByteArray>("said");
    QTest::newRow("connects and says nothing") << QByteArray();
    QTest::newRow("says another line") << QByteArray("quit\n");
    QTest::newRow("says the word without its line end") << QByteArray("raise");
    QTest::newRow("says a line that only begins with the word") << QByteArray("raised\n");
}

void tst_win_singleinstance::strayPeersDoNotRaise()
{
    QFETCH(QByteArray, said);
    QTemporaryDir dir;
    SingleInstance first(dir.path());
    QVERIFY(first.claim());
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);
    QVERIFY(sayWhenFree(SingleInstance::socketPathFor(dir.path()), said));
    // A real second start after the stray peer is still heard, and only it.
    QVERIFY(sayWhenFree(SingleInstance::socketPathFor(dir.path()), "raise\n"));
    QTRY_COMPARE_WITH_TIMEOUT(raised.count(), 1, 5000);
    QTest::qWait(100);
    QCOMPARE(raised.count(), 1);
}

QTEST_GUILESS_MAIN(tst_win_singleinstance)
#include "tst_win_singleinstance.moc"
