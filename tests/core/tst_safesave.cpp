#include "FullDisk.h"
#include "SafeSave.h"

#include <QFile>
#include <QTest>

#include <cstring>

// Saves that replace a file wholly or not at all: on a full disk the old file stays as it was and the caller
// hears of it.
class tst_safesave : public QObject
{
    Q_OBJECT
private slots:
    void replacesTheFileWhole();
    void fullDiskKeepsTheOldFile_data();
    void fullDiskKeepsTheOldFile();
    void privateFilesAreTheOwnersAlone();
};

namespace {

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

void tst_safesave::replacesTheFileWhole()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mailbox.dat"));
    QVERIFY(saveWholeFile(path, "old"));
    QVERIFY(saveWholeFile(path, "new and longer"));
    QCOMPARE(contents(path), QByteArray("new and longer"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("mailbox.dat")});
}

void tst_safesave::fullDiskKeepsTheOldFile_data()
{
    QTest::addColumn<int>("size");
    // A small save is held in a buffer until the end, where Qt 6.4's QSaveFile took a failed flush for a
    // success and put an empty file in the old one's place.
    QTest::newRow("smaller than a buffer (timeFlow.dat)") << 100;
    QTest::newRow("larger than the disk (mailbox.dat)") << 300 * 1024;
}

void tst_safesave::fullDiskKeepsTheOldFile()
{
    QFETCH(int, size);
    FullDisk disk(256 * 1024);
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.reason()));
    const QString path = disk.path(QStringLiteral("timeFlow.dat"));
    QVERIFY(saveWholeFile(path, "the old totals"));
    QVERIFY(disk.fill());
    QString error;
    QVERIFY(!saveWholeFile(path, QByteArray(size, 'n'), &error));
    QVERIFY2(!error.isEmpty(), "a failed save says why");
    QCOMPARE(contents(path), QByteArray("the old totals"));
    QCOMPARE(QDir(disk.path()).entryList(QDir::Files).size(), 2); // no temporary file left behind
}

void tst_safesave::privateFilesAreTheOwnersAlone()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Derudiz-export.csv"));
    QFile open(path);
    QVERIFY(open.open(QIODevice::WriteOnly));
    open.close();
    QVERIFY(open.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                QFileDevice::ReadOther));
    QVERIFY(saveWholeFile(path, "x"));
    QCOMPARE(QFile::permissions(path) & 0x0077, QFileDevice::Permissions());
    QVERIFY(saveWholeFile(path, "y", nullptr, false));
}

QTEST_GUILESS_MAIN(tst_safesave)
#include "tst_safesave.moc"
