// links: cardsuite_core
#include "SafeSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <windows.h>

// Saves on Windows replace a file wholly or not at all: the bytes go to a file beside it, which is moved
// over the old one only once all of it is on the disk; when that cannot happen the old file stays as it was,
// nothing is left beside it, and the caller hears why.
class tst_win_safesave : public QObject
{
    Q_OBJECT
private slots:
    void replacesTheFileWhole_data();
    void replacesTheFileWhole();
    void failedSaveKeepsTheOldFile_data();
    void failedSaveKeepsTheOldFile();
};

namespace {

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

const wchar_t* wide(const QString& path)
{
    return reinterpret_cast<const wchar_t*>(path.utf16());
}

// How a save is kept from replacing the file.
enum class Obstacle { HeldOpen, FolderInTheWay, FolderMissing };

} // namespace

void tst_win_safesave::replacesTheFileWhole_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("a new file where there was none") << QByteArray() << QByteArray("first totals");
    QTest::newRow("longer contents replace shorter ones") << QByteArray("old") << QByteArray("new and longer");
    QTest::newRow("shorter contents leave no tail of the longer")
        << QByteArray("a long old mailbox line") << QByteArray("short");
    QTest::newRow("empty contents empty the file") << QByteArray("old") << QByteArray();
    QTest::newRow("more than one write's worth") << QByteArray("old") << QByteArray(3 * 1024 * 1024, 'x');
}

void tst_win_safesave::replacesTheFileWhole()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mailbox.dat"));
    if (!before.isEmpty())
        QVERIFY(saveWholeFile(path, before));
    QString error;
    QVERIFY2(saveWholeFile(path, after, &error), qPrintable(error));
    QCOMPARE(contents(path), after);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("mailbox.dat")});
}

void tst_win_safesave::failedSaveKeepsTheOldFile_data()
{
    QTest::addColumn<Obstacle>("obstacle");
    // Another program (a virus scanner, a backup) has the file open and does not share its deletion.
    QTest::newRow("the old file is held open by another handle") << Obstacle::HeldOpen;
    QTest::newRow("a folder has the file's name") << Obstacle::FolderInTheWay;
    QTest::newRow("the data folder has gone") << Obstacle::FolderMissing;
}

void tst_win_safesave::failedSaveKeepsTheOldFile()
{
    QFETCH(Obstacle, obstacle);
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("timeFlow.dat"));
    HANDLE held = INVALID_HANDLE_VALUE;
    switch (obstacle) {
    case Obstacle::HeldOpen:
        QVERIFY(saveWholeFile(path, "the old totals"));
        held = CreateFileW(wide(QDir::toNativeSeparators(path)), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        QVERIFY(held != INVALID_HANDLE_VALUE);
        break;
    case Obstacle::FolderInTheWay:
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("timeFlow.dat")));
        break;
    case Obstacle::FolderMissing:
        path = dir.filePath(QStringLiteral("gone/timeFlow.dat"));
        break;
    }
    QString error;
    const bool saved = saveWholeFile(path, "new totals", &error);
    if (held != INVALID_HANDLE_VALUE)
        CloseHandle(held);
    QVERIFY(!saved);
    QVERIFY(!error.isEmpty());
    if (obstacle == Obstacle::HeldOpen)
        QCOMPARE(contents(path), QByteArray("the old totals"));
    if (obstacle == Obstacle::FolderInTheWay)
        QVERIFY(QFileInfo(path).isDir());
    // Nothing is left beside it.
    const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(left, obstacle == Obstacle::HeldOpen ? QStringList{QStringLiteral("timeFlow.dat")} : QStringList());
}

QTEST_GUILESS_MAIN(tst_win_safesave)
#include "tst_win_safesave.moc"
