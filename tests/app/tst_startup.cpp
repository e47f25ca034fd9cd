/*
 * Builds d_mainWindow with a fresh temporary folder as the working directory and checks what its
 * start leaves behind. When AppSetting.ini and Profile.ini are missing they are created with a
 * notice each; when present they are read and left byte for byte. The cases also cover the
 * window's defaults, lines in logs.txt, the files' permissions, and shared libraries that must not
 * yet be mapped once the window is shown. Notices go through MessageBox: answers are queued
 * beforehand with setNextAnswer, and the boxes shown are recorded in answeredBoxes as title|text.
 */
#include "AppSettings.h"
#include "MessageBox.h"
#include "d_mainWindow.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

class tst_startup : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void emptyFolderGetsBothFilesWithNotices();
    void existingFilesAreReadAndNotRewritten();
    void onlyTheMissingFileIsReported();
    void firstPaintLeavesOutWhatItDoesNotNeed_data();
    void firstPaintLeavesOutWhatItDoesNotNeed();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {

// Returns an empty array when the file cannot be opened, so a missing file simply fails the
// contains checks that follow.
QByteArray contents(const QString& name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void tst_startup::init()
{
    // A new AppSetting.ini takes the locale's language; these cases expect the Simplified Chinese one.
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
    qputenv("LANG", "zh_CN.UTF-8");
    m_dir = std::make_unique<QTemporaryDir>();
    // Every relative file name below, and those the window writes, resolve in this fresh folder.
    QVERIFY(QDir::setCurrent(m_dir->path()));
    // The recorded boxes live on between tests; clearing them leaves each test only its own.
    MessageBox::answeredBoxes().clear();
}

void tst_startup::emptyFolderGetsBothFilesWithNotices()
{
    // One queued answer per expected notice, in the order the boxes appear.
    MessageBox::setNextAnswer(QMessageBox::Ok);
    MessageBox::setNextAnswer(QMessageBox::Ok);
    d_mainWindow window;
    QCOMPARE(MessageBox::answeredBoxes(),
             (QStringList{QStringLiteral("提示|未找到配置文件"), QStringLiteral("提示|未找到拨号文件")}));
    QVERIFY(QFile::exists("AppSetting.ini"));
    QVERIFY(QFile::exists("Profile.ini"));
    QSettings app(QStringLiteral("AppSetting.ini"), QSettings::IniFormat);
    // The zh_CN locale set in init gives language 2.
    QCOMPARE(app.value("General/LangID").toString(), QStringLiteral("2"));
    QCOMPARE(app.value("UPDATE/date").toString(), compactDate(QDate::currentDate()));
    QSettings profile(QStringLiteral("Profile.ini"), QSettings::IniFormat);
    QCOMPARE(profile.value("Kelmora/plmn").toString(), QStringLiteral("69968"));

    QCOMPARE(appSettings()->LangID, 2);
    QCOMPARE(window.windowTitle(), QStringLiteral("LinkDesk"));
    QCOMPARE(window.size(), QSize(800, 534));
    QCOMPARE(window.pos(), QPoint(200, 100));
    QVERIFY(window.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(contents("logs.txt").contains("print: create contronl OK\n"));
    QVERIFY(contents("logs.txt").contains("print: create popmenu OK\n"));
    for (const char* name : {"AppSetting.ini", "Profile.ini"}) {
        // Neither file may be readable by group or others.
        const auto perms = QFile::permissions(QLatin1String(name));
        QVERIFY2(!(perms & (QFileDevice::ReadGroup | QFileDevice::ReadOther)), name);
    }
}

void tst_startup::existingFilesAreReadAndNotRewritten()
{
    {
        MessageBox::setNextAnswer(QMessageBox::Ok);
        MessageBox::setNextAnswer(QMessageBox::Ok);
        // The first window, in its own block, creates both files and is gone before they are
        // inspected.
        d_mainWindow first;
    }
    // The temporary QSettings is destroyed at the end of this statement, which writes LangID 0 to
    // disk before the snapshots below are taken.
    QSettings(QStringLiteral("AppSetting.ini"), QSettings::IniFormat).setValue("General/LangID", "0");
    const QByteArray appBefore = contents("AppSetting.ini");
    const QByteArray profileBefore = contents("Profile.ini");
    const QDateTime appTime = QFileInfo("AppSetting.ini").lastModified();
    MessageBox::answeredBoxes().clear();

    d_mainWindow second;
    QCOMPARE(MessageBox::answeredBoxes(), QStringList());
    // The value 0 can only come from the file, since the locale alone would give 2, so the file
    // was read.
    QCOMPARE(appSettings()->LangID, 0);
    QCOMPARE(contents("AppSetting.ini"), appBefore);
    QCOMPARE(contents("Profile.ini"), profileBefore);
    QCOMPARE(QFileInfo("AppSetting.ini").lastModified(), appTime);
}

void tst_startup::onlyTheMissingFileIsReported()
{
    // With Profile.ini already present, only the AppSetting.ini notice appears, so one answer is
    // queued.
    writeDefaultProfile(QStringLiteral("Profile.ini"));
    MessageBox::setNextAnswer(QMessageBox::Ok);
    d_mainWindow window;
    QCOMPARE(MessageBox::answeredBoxes(), QStringList{QStringLiteral("提示|未找到配置文件")});
}

void tst_startup::firstPaintLeavesOutWhatItDoesNotNeed_data()
{
    QTest::addColumn<QByteArray>("library");
    // The leading slash makes each pattern match from the start of a path component in
    // /proc/self/maps.
    QTest::newRow("libcurl and its TLS, Kerberos, LDAP and SSH libraries") << QByteArray("/libcurl.so");
    QTest::newRow("Qt Network, with Kerberos and the proxy library") << QByteArray("/libQt6Network.so");
    QTest::newRow("image format plug-ins (JPEG, GIF, ICO, SVG)") << QByteArray("/imageformats/");
    QTest::newRow("Qt SVG: what the start shows was drawn when the program was built") << QByteArray("/libQt6Svg.so");
}

// Libraries that only some later action needs are not mapped by the time the window is on the screen.
void tst_startup::firstPaintLeavesOutWhatItDoesNotNeed()
{
    QFETCH(QByteArray, library);
    writeDefaultProfile(QStringLiteral("Profile.ini"));
    MessageBox::setNextAnswer(QMessageBox::Ok);
    d_mainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Work queued by the first expose runs here, so anything it would load is included in the maps
    // check.
    QCoreApplication::processEvents();
    QVERIFY2(!contents(QStringLiteral("/proc/self/maps")).contains(library), library.constData());
}

QTEST_MAIN(tst_startup)
#include "tst_startup.moc"
