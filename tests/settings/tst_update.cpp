#include "AppSettings.h"
#include "AutoUpdateCheck.h"
#include "InstallerLauncher.h"
#include "LangTable.h"
#include "MessageBox.h"
#include "PageTestSupport.h"
#include "ReleaseSignature.h"
#include "Update.h"
#include "UpdateServer.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>

namespace {

// Records the installers it was asked to start instead of starting them.
class FakeInstallerLauncher : public InstallerLauncher
{
public:
    explicit FakeInstallerLauncher(QStringList* started, bool works) : m_started(started), m_works(works) {}
    bool start(const QString& installer, QString* error) override
    {
        m_started->append(installer);
        if (!m_works)
            *error = "no installer here";
        return m_works;
    }

private:
    QStringList* m_started;
    bool m_works;
};

QByteArray installerBytes(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * 7 + i / 251);
    return bytes;
}

QString sha256(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

} // namespace

// The update page against real servers on loopback: FTP and FTPS (pyftpdlib), HTTPS (FTPS and HTTPS with a
// certificate made for the run) and SFTP (paramiko, a host key made for the run, listed in a known_hosts of the test's
// own). Message boxes are answered through MessageBox; the installer is handed to a fake.
class tst_update : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void loadSaveAndReset();
    void updateRuns_data();
    void updateRuns();
    void failuresAreReported_data();
    void failuresAreReported();
    void ftpLogins_data();
    void ftpLogins();
    void questionNamesBothVersions_data();
    void questionNamesBothVersions();
    void debugLinesStayOffTheTerminal();
    void sftpHostListedUnderAHashedName();
    void sftpLogsInWithTheUsersKey_data();
    void sftpLogsInWithTheUsersKey();
    void cancelDuringDownload();
    void slowServerWithinItsTimeOut();
    void stalledServerTimesOut();
    void automaticCheckAnnouncesOnlyANewerVersion();
    void untrustedReleasesInstallNothing_data();
    void untrustedReleasesInstallNothing();
    void noReleaseKeyTrustsNothing();
    void signatureForms_data();
    void signatureForms();

private:
    // A release on an update server: a real Debian package and its version.ini, signed as a maintainer signs
    // it (scripts/sign-release), or made wrong in one way for the attacks.
    struct Release {
        QString version = QStringLiteral("1.3.0");
        QString package = QStringLiteral("cardsuite"); // the package's own Package field
        QString controlVersion;                        // its own Version; the release's when empty
        QString arch;                                  // its own Architecture; this machine's when empty
        QString file;                                  // version.ini's file=; the proper name when empty
        QString key = QStringLiteral("ours");          // "ours", "stranger" or "none" (no version.ini.sig)
        bool withChecksum = true;                      // version.ini names sha256
        bool iniChangedAfterSigning = false;
        bool packageSwapped = false; // the server's package is not the one the checksum names
        int payload = 20000;         // bytes of content in the package
    };
    void writeOldIni(const QString& version);
    void serveRelease(const Release& release, const QString& root = {});
    void serveRelease(const QString& version)
    {
        Release release;
        release.version = version;
        serveRelease(release);
    }
    QByteArray makePackage(const QString& name, const QString& version, const QString& arch, int payload);
    QString installerName(const QString& version) const { return defaultInstallerName(version); }
    // The data folder's files with their contents: an update must change none of them.
    QMap<QString, QByteArray> dataFolder() const;
    QString dataFile(const QString& name) const { return m_home->filePath(name); }
    // Presses "Update Now" with the answers queued and waits for the run to end.
    void runUpdate(const QString& address, const QString& answers);
    QString ftpAddress() const { return QStringLiteral("127.0.0.1:%1").arg(m_ftp->port()); }
    QString httpsAddress() const { return QStringLiteral("https://127.0.0.1:%1/").arg(m_https->port()); }
    QString ftpsAddress() const { return QStringLiteral("ftps://kov:528146@127.0.0.1:%1/").arg(m_ftps->port()); }
    QString sftpAddress() const { return QStringLiteral("sftp://kov:528146@127.0.0.1:%1/").arg(m_sftp->port()); }
    // known_hosts in the test's SSH folder: "ours" lists the SFTP server's key, "hashed" too but under a
    // hashed name, "other" another key for the same host, "empty" nothing, "none" means no file.
    void writeKnownHosts(const QString& kind);

    QTemporaryDir m_certs;
    QTemporaryDir m_serverDir;
    std::unique_ptr<UpdateServer> m_ftp;
    std::unique_ptr<UpdateServer> m_ftps;
    std::unique_ptr<UpdateServer> m_https;
    std::unique_ptr<UpdateServer> m_sftp;
    std::unique_ptr<UpdateServer> m_ftpAnonymous; // anonymous users only
    std::unique_ptr<UpdateServer> m_ftpClosed;    // nobody
    QTemporaryDir m_ssh;                          // the user's SSH folder
    QTemporaryDir m_keys;                         // key pairs; the public ones let "kov" into the SFTP server
    QTemporaryDir m_strangerKeys;                 // a key pair the SFTP server does not know
    QTemporaryDir m_releaseKeys;                  // the release key pairs of the run: ours and a stranger's
    QTemporaryDir m_packages;                     // where packages are built
    std::unique_ptr<QTemporaryDir> m_home;
    AppSettings m_settings;
    std::unique_ptr<Update> m_page;
    QStringList m_started;
    int m_programEnds = 0;
    TransferLimits m_limits;
};

void tst_update::initTestCase()
{
    QVERIFY(UpdateServer::makeCertificate(m_certs.path()));
    m_ftp = std::make_unique<UpdateServer>(UpdateServer::Ftp, m_serverDir.filePath("root"));
    m_ftps = std::make_unique<UpdateServer>(UpdateServer::Ftps, m_serverDir.filePath("root"), m_certs.path());
    m_https = std::make_unique<UpdateServer>(UpdateServer::Https, m_serverDir.filePath("root"), m_certs.path());
    QVERIFY(UpdateServer::makeSshKey("ed25519", m_keys.filePath("id_ed25519")));
    QVERIFY(UpdateServer::makeSshKey("ecdsa", m_keys.filePath("id_ecdsa")));
    QVERIFY(UpdateServer::makeSshKey("rsa", m_strangerKeys.filePath("id_rsa")));
    m_sftp = std::make_unique<UpdateServer>(UpdateServer::Sftp, m_serverDir.filePath("root"), m_keys.path());
    m_ftpAnonymous = std::make_unique<UpdateServer>(UpdateServer::FtpAnonymous, m_serverDir.filePath("root"));
    m_ftpClosed = std::make_unique<UpdateServer>(UpdateServer::FtpClosed, m_serverDir.filePath("root"));
    QVERIFY(m_ftp->port() > 0);
    QVERIFY(m_ftpAnonymous->port() > 0);
    QVERIFY(m_ftpClosed->port() > 0);
    QVERIFY(m_ftps->port() > 0);
    QVERIFY(m_https->port() > 0);
    QVERIFY(m_sftp->port() > 0);
    QVERIFY(m_sftp->hostKey().startsWith("ecdsa-sha2-nistp256 "));
    m_limits.connectTimeoutMs = 3000;
    m_limits.lowSpeedBytes = 1;
    m_limits.lowSpeedSeconds = 5;
    m_limits.caFile = m_certs.filePath("cert.pem");
    m_limits.sshFolder = m_ssh.path();
    const QString signer = qEnvironmentVariable("CARDSUITE_SOURCE_DIR") + "/scripts/sign-release";
    for (const QString& who : {QStringLiteral("ours"), QStringLiteral("stranger")}) {
        QProcess keys;
        keys.setProcessChannelMode(QProcess::MergedChannels);
        keys.start(signer, {"--new-key", m_releaseKeys.filePath(who + ".key"), m_releaseKeys.filePath(who + ".pub")});
        QVERIFY(keys.waitForFinished(30000));
        QVERIFY2(keys.exitCode() == 0, keys.readAll().constData());
    }
}

void tst_update::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    qputenv("CARDSUITE_HOME", m_home->path().toLocal8Bit());
    // The program works in its data folder; so do its log lines here.
    QVERIFY(QDir::setCurrent(m_home->path()));
    QDir(m_ftp->root()).removeRecursively();
    QDir().mkpath(m_ftp->root());
    MessageBox::answeredBoxes().clear();
    m_settings = AppSettings{};
    m_settings.LangID = LangEnglish;
    setAppSettings(&m_settings);
    m_started.clear();
    m_programEnds = 0;
    m_page = std::make_unique<Update>();
    m_page->setLimits(m_limits);
    m_page->setLauncher(std::make_unique<FakeInstallerLauncher>(&m_started, true));
    m_page->setProgramEnd([this] { ++m_programEnds; });
    m_page->setProgramFolder(m_home->filePath("no-program-here"));
    m_page->setReleaseKeyFile(m_releaseKeys.filePath("ours.pub"));
    m_page->load(m_settings);
    writeKnownHosts("ours");
}

void tst_update::cleanup()
{
    // A run that handed its package over keeps its folder for the system's installer.
    if (m_page && !m_page->downloadFolder().isEmpty())
        QDir(m_page->downloadFolder()).removeRecursively();
    m_page.reset();
    setAppSettings(nullptr);
}

void tst_update::writeOldIni(const QString& version)
{
    if (version == "none")
        return;
    QFile file(dataFile("old.ini"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[update]\nversion=" + version.toUtf8() + "\n");
}

void tst_update::writeKnownHosts(const QString& kind)
{
    QFile file(m_ssh.filePath("known_hosts"));
    if (kind == "none") {
        QVERIFY(!file.exists() || file.remove());
        return;
    }
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A key of some other server, made with ssh-keygen.
    const QByteArray otherKey =
        "ecdsa-sha2-nistp256 AAAAE2VjZHNhLXNoYTItbmlzdHAyNTYAAAAIbmlzdHAyNTYAAABBBMHLEi35fmvmNVTowKj854C"
        "JrO0jzzxN29rsxkXqHUriZ0gN3HPKxQmYyHfJQn12W3X47iiaTO9+uZ/rGzafXlQ=";
    // Another port's line first: the file is searched, not just its first line read.
    file.write("[127.0.0.1]:1 " + otherKey + '\n');
    const QByteArray host = "[127.0.0.1]:" + QByteArray::number(m_sftp->port()) + ' ';
    if (kind == "ours" || kind == "hashed")
        file.write(host + m_sftp->hostKey() + '\n');
    else if (kind == "other")
        file.write(host + otherKey + '\n');
    file.close();
    if (kind == "hashed") {
        QProcess keygen;
        keygen.start("ssh-keygen", {"-q", "-H", "-f", file.fileName()});
        QVERIFY(keygen.waitForFinished(30000) && keygen.exitCode() == 0);
        QFile::remove(file.fileName() + ".old");
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains("127.0.0.1"));
    }
}

QByteArray tst_update::makePackage(const QString& name, const QString& version, const QString& arch, int payload)
{
    QTemporaryDir tree(m_packages.filePath("tree-XXXXXX"));
    QDir(tree.path()).mkpath("DEBIAN");
    QDir(tree.path()).mkpath("usr/share/cardsuite-test");
    QFile control(tree.filePath("DEBIAN/control"));
    if (!control.open(QIODevice::WriteOnly))
        return {};
    control.write(QStringLiteral("Package: %1\nVersion: %2\nArchitecture: %3\nMaintainer: Test <test@example.com>\n"
                                 "Description: a package for the update tests\n")
                      .arg(name, version, arch)
                      .toUtf8());
    control.close();
    QFile content(tree.filePath("usr/share/cardsuite-test/payload"));
    if (!content.open(QIODevice::WriteOnly))
        return {};
    content.write(installerBytes(payload));
    content.close();
    const QString deb = tree.path() + ".deb";
    QProcess build;
    build.setProcessChannelMode(QProcess::MergedChannels);
    // Uncompressed, so a payload's size is the download's.
    build.start("dpkg-deb", {"--root-owner-group", "-Znone", "--build", tree.path(), deb});
    if (!build.waitForFinished(30000) || build.exitCode() != 0) {
        qWarning("dpkg-deb: %s", build.readAll().constData());
        return {};
    }
    QFile made(deb);
    return made.open(QIODevice::ReadOnly) ? made.readAll() : QByteArray();
}

void tst_update::serveRelease(const Release& r, const QString& rootFolder)
{
    const QDir root(rootFolder.isEmpty() ? m_ftp->root() : rootFolder);
    const QString arch = r.arch.isEmpty() ? debianArchitecture() : r.arch;
    const QByteArray package =
        makePackage(r.package, r.controlVersion.isEmpty() ? r.version : r.controlVersion, arch, r.payload);
    QVERIFY(!package.isEmpty());
    const QString file = r.file.isEmpty() ? installerName(r.version) : r.file;
    // A plain release is signed as a maintainer signs one: with scripts/sign-release.
    const bool plain = r.package == "cardsuite" && r.controlVersion.isEmpty() && r.arch.isEmpty() && r.file.isEmpty() &&
                       r.key == "ours" && r.withChecksum;
    if (plain) {
        const QString built = m_packages.filePath("release.deb");
        QFile out(built);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(package);
        out.close();
        QProcess sign;
        sign.setProcessChannelMode(QProcess::MergedChannels);
        sign.start(qEnvironmentVariable("CARDSUITE_SOURCE_DIR") + "/scripts/sign-release",
                   {m_releaseKeys.filePath("ours.key"), built, root.path()});
        QVERIFY(sign.waitForFinished(30000));
        QVERIFY2(sign.exitCode() == 0, sign.readAll().constData());
        QVERIFY(root.exists(file));
    } else {
        if (!file.contains('/')) {
            QFile out(root.filePath(file));
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(package);
        }
        QByteArray ini = "[update]\nversion=" + r.version.toUtf8() + "\nfile=" + file.toUtf8() + "\n";
        if (r.withChecksum)
            ini += "sha256=" + sha256(package).toLatin1() + "\n";
        QFile iniFile(root.filePath("version.ini"));
        QVERIFY(iniFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
        iniFile.write(ini);
        iniFile.close();
        QFile::remove(root.filePath("version.ini.sig"));
        if (r.key != "none") {
            QProcess sign;
            sign.setProcessChannelMode(QProcess::MergedChannels);
            sign.start("openssl", {"pkeyutl", "-sign", "-inkey", m_releaseKeys.filePath(r.key + ".key"), "-rawin",
                                   "-in", iniFile.fileName(), "-out", root.filePath("version.ini.sig")});
            QVERIFY(sign.waitForFinished(30000));
            QVERIFY2(sign.exitCode() == 0, sign.readAll().constData());
        }
    }
    if (r.iniChangedAfterSigning) {
        QFile iniFile(root.filePath("version.ini"));
        QVERIFY(iniFile.open(QIODevice::Append));
        iniFile.write("; changed after signing\n");
    }
    if (r.packageSwapped) {
        QFile out(root.filePath(file));
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(makePackage("cardsuite", r.version, arch, r.payload + 1));
    }
}

QMap<QString, QByteArray> tst_update::dataFolder() const
{
    QMap<QString, QByteArray> files;
    const QDir dir(m_home->path());
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden)) {
        if (name == "logs.txt")
            continue; // the run's own log lines
        QFile file(dir.filePath(name));
        files.insert(name, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>"));
    }
    return files;
}

void tst_update::runUpdate(const QString& address, const QString& answers)
{
    const QStringList words = answers.split(' ', Qt::SkipEmptyParts);
    for (const QString& word : words)
        MessageBox::setNextAnswer(word == "Yes" ? QMessageBox::Yes : word == "No" ? QMessageBox::No : QMessageBox::Ok);
    requiredChild<QLineEdit>(m_page.get(), "URLTxt")->setText(address);
    QSignalSpy finished(m_page.get(), &Update::runFinished);
    requiredChild<QPushButton>(m_page.get(), "updateNowBtn")->click();
    QVERIFY(finished.wait(20000));
    QCOMPARE(MessageBox::answeredBoxes().size(), words.size());
}

void tst_update::loadSaveAndReset()
{
    auto* disabled = requiredChild<QRadioButton>(m_page.get(), "disabelUpdateRAD");
    auto* automatic = requiredChild<QRadioButton>(m_page.get(), "autoUpdateRAD");
    auto* days = requiredChild<QComboBox>(m_page.get(), "dayList");
    auto* url = requiredChild<QLineEdit>(m_page.get(), "URLTxt");
    QCOMPARE(days->count(), 4);
    m_settings.autoUpdate = 1;
    m_settings.dayUpdate = 3;
    m_settings.URLTxt = "ftp://update.example.com/cs/";
    m_page->load(m_settings);
    QVERIFY(automatic->isChecked());
    QVERIFY(days->isEnabled());
    QCOMPARE(days->currentText(), "30");
    QCOMPARE(url->text(), m_settings.URLTxt);

    clickIndicator(disabled);
    QVERIFY(!days->isEnabled());
    clickIndicator(automatic);
    QVERIFY(days->isEnabled());

    // Saving with the third period stores 15 days and today's date.
    days->setCurrentIndex(2);
    url->setText("  10.1.2.3:2121 ");
    QSignalSpy written(m_page.get(), &SettingsPageWidget::writeINI);
    MessageBox::setNextAnswer(QMessageBox::Ok);
    requiredChild<QPushButton>(m_page.get(), "saveBtn")->click();
    QCOMPARE(written.size(), 1);
    QCOMPARE(lastAnsweredBox(), "LinkDesk|Saved");
    QCOMPARE(m_settings.autoUpdate, 1);
    QCOMPARE(m_settings.dayUpdate, 2);
    QCOMPARE(m_settings.today, 15);
    QCOMPARE(m_settings.URLTxt, "10.1.2.3:2121");
    QCOMPARE(m_settings.date, compactDate(QDate::currentDate()));

    // A bad address is refused, and nothing is saved.
    url->setText("http://example.com");
    MessageBox::setNextAnswer(QMessageBox::Ok);
    requiredChild<QPushButton>(m_page.get(), "saveBtn")->click();
    QCOMPARE(written.size(), 1);
    QVERIFY(lastAnsweredBox().contains("is not an update server address"));
    QCOMPARE(m_settings.URLTxt, "10.1.2.3:2121");

    // Reset puts the first-run values into the fields; the record keeps its values until saved.
    requiredChild<QPushButton>(m_page.get(), "resetAllBtn")->click();
    QVERIFY(disabled->isChecked());
    QVERIFY(!days->isEnabled());
    QCOMPARE(days->currentIndex(), 0);
    QVERIFY(url->text().isEmpty());
    QCOMPARE(m_settings.autoUpdate, 1);
    MessageBox::setNextAnswer(QMessageBox::Ok);
    requiredChild<QPushButton>(m_page.get(), "saveBtn")->click();
    QCOMPARE(m_settings.autoUpdate, 0);
    QCOMPARE(m_settings.today, 1);
}

void tst_update::updateRuns_data()
{
    QTest::addColumn<QString>("via");       // ftp, ftps, https or sftp
    QTest::addColumn<QString>("server");    // version.ini's version
    QTest::addColumn<QString>("installed"); // old.ini's; "none" for no old.ini
    QTest::addColumn<bool>("tampered");     // the server's package is not the one version.ini's checksum names
    QTest::addColumn<QString>("answers");
    QTest::addColumn<QStringList>("boxes");    // a piece of each box's text, in order
    QTest::addColumn<bool>("installed_after"); // the installer was handed over and the program ends
    QTest::addColumn<bool>("kept");            // the download is still in the run's private folder

    const QString latest = "This is the latest version";
    const QString ask = "Update to the new version?";
    const QString install = "Download complete. Install now?";
    QTest::newRow("same version") << "ftp"
                                  << "1.2.0"
                                  << "1.2.0" << false << "Ok" << QStringList{latest} << false << false;
    QTest::newRow("older server version is not offered")
        << "ftp"
        << "1.1.0"
        << "1.2.0" << false << "Ok" << QStringList{latest} << false << false;
    QTest::newRow("newer version, No: nothing fetched")
        << "ftp"
        << "1.3.0"
        << "1.2.0" << false << "No" << QStringList{ask} << false << false;
    QTest::newRow("newer version over FTP installs")
        << "ftp"
        << "1.10"
        << "1.9" << false << "Yes Yes" << QStringList{ask, install} << true << true;
    QTest::newRow("newer version over HTTPS installs")
        << "https"
        << "1.3.0"
        << "1.2.0" << false << "Yes Yes" << QStringList{ask, install} << true << true;
    QTest::newRow("newer version over FTPS installs")
        << "ftps"
        << "1.3.0"
        << "1.2.0" << false << "Yes Yes" << QStringList{ask, install} << true << true;
    QTest::newRow("newer version over SFTP installs")
        << "sftp"
        << "1.3.0"
        << "1.2.0" << false << "Yes Yes" << QStringList{ask, install} << true << true;
    QTest::newRow("No to installing keeps the download")
        << "ftp"
        << "1.3.0"
        << "1.2.0" << false << "Yes No" << QStringList{ask, install} << false << true;
    QTest::newRow("no old.ini: the server's version is new")
        << "ftp"
        << "0.0.1"
        << "none" << false << "Yes No" << QStringList{ask, install} << false << true;
    QTest::newRow("swapped package refused and deleted")
        << "https"
        << "1.3.0"
        << "1.2.0" << true << "Yes Ok" << QStringList{ask, "does not match the checksum the server gives"} << false
        << false;
}

void tst_update::updateRuns()
{
    QFETCH(QString, via);
    QFETCH(QString, server);
    QFETCH(QString, installed);
    QFETCH(bool, tampered);
    QFETCH(QString, answers);
    QFETCH(QStringList, boxes);
    QFETCH(bool, installed_after);
    QFETCH(bool, kept);
    Release release;
    release.version = server;
    release.packageSwapped = tampered;
    release.payload = 200000;
    serveRelease(release);
    writeOldIni(installed);
    const QMap<QString, QByteArray> before = dataFolder();

    const QMap<QString, QString> addresses{
        {"ftp", ftpAddress()}, {"ftps", ftpsAddress()}, {"https", httpsAddress()}, {"sftp", sftpAddress()}};
    runUpdate(addresses.value(via), answers);
    for (int i = 0; i < boxes.size(); ++i)
        QVERIFY2(MessageBox::answeredBoxes().at(i).contains(boxes.at(i)),
                 qPrintable(MessageBox::answeredBoxes().at(i)));
    // Downloads go to the run's own folder, closed to other users, and never into the data folder.
    const QString downloaded = QDir(m_page->downloadFolder()).filePath(installerName(server));
    QCOMPARE(m_started, installed_after ? QStringList{downloaded} : QStringList{});
    QCOMPARE(m_programEnds, installed_after ? 1 : 0);
    QCOMPARE(dataFolder(), before);
    QCOMPARE(QFile::exists(downloaded), kept);
    QCOMPARE(QFile::permissions(m_page->downloadFolder()) & 0x0077, QFileDevice::Permissions());
    QVERIFY(!QFile::exists(downloaded + ".part"));
    // Every run ends ready for the next, which starts with version.ini again.
    QCOMPARE(m_page->stage(), Update::VersionStage);
    QVERIFY(requiredChild<QPushButton>(m_page.get(), "updateNowBtn")->isEnabled());
    QVERIFY(!requiredChild<QProgressBar>(m_page.get(), "updateProgress")->isVisibleTo(m_page.get()));
}

void tst_update::failuresAreReported_data()
{
    // %1 the FTP port, %2 the HTTPS port, %3 a closed port, %4 the SFTP port, %5 the FTPS port
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("withRelease");
    QTest::addColumn<bool>("trustCertificate");
    QTest::addColumn<QString>("said");
    QTest::addColumn<QString>("knownHosts"); // as writeKnownHosts() takes it

    const QString unverified = "The server could not prove who it is";
    const QString refused = "The server refused the login of user kov.";
    const QString missing = "The server has no file version.ini.";
    QTest::newRow("refused login") << "ftp://kov:wrong@127.0.0.1:%1/" << true << true << refused << "ours";
    QTest::newRow("missing version.ini") << "127.0.0.1:%1" << false << true << missing << "ours";
    QTest::newRow("missing version.ini over HTTPS") << "https://127.0.0.1:%2" << false << true << missing << "ours";
    QTest::newRow("server down") << "127.0.0.1:%3" << true << true << "The server cannot be reached."
                                 << "ours";
    QTest::newRow("HTTPS server with an untrusted certificate")
        << "https://127.0.0.1:%2" << true << false << unverified << "ours";
    QTest::newRow("FTPS server with an untrusted certificate")
        << "ftps://kov:528146@127.0.0.1:%5/" << true << false << unverified << "ours";
    QTest::newRow("missing version.ini over FTPS")
        << "ftps://kov:528146@127.0.0.1:%5/" << false << true << missing << "ours";
    QTest::newRow("no address") << "" << true << true << "Enter the address of the update server first."
                                << "ours";
    QTest::newRow("unsupported address") << "http://127.0.0.1:%2" << true << true << "is not an update server address"
                                         << "ours";
    QTest::newRow("SFTP refused login") << "sftp://kov:wrong@127.0.0.1:%4/" << true << true << refused << "ours";
    QTest::newRow("missing version.ini over SFTP")
        << "sftp://kov:528146@127.0.0.1:%4/" << false << true << missing << "ours";
    // Whoever answers in the server's place could otherwise hand over the installer.
    QTest::newRow("SFTP server not in known_hosts")
        << "sftp://kov:528146@127.0.0.1:%4/" << true << true << unverified << "empty";
    QTest::newRow("SFTP server whose key changed")
        << "sftp://kov:528146@127.0.0.1:%4/" << true << true << unverified << "other";
    QTest::newRow("SFTP without a known_hosts file")
        << "sftp://kov:528146@127.0.0.1:%4/" << true << true << unverified << "none";
}

void tst_update::failuresAreReported()
{
    QFETCH(QString, address);
    QFETCH(bool, withRelease);
    QFETCH(bool, trustCertificate);
    QFETCH(QString, said);
    QFETCH(QString, knownHosts);
    if (withRelease)
        serveRelease("9.0");
    writeKnownHosts(knownHosts);
    TransferLimits limits = m_limits;
    if (!trustCertificate)
        limits.caFile.clear(); // the system's authorities, which know nothing of the test's certificate
    m_page->setLimits(limits);
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 closedPort = closed.serverPort();
    closed.close();
    const QString text = QString(address)
                             .replace("%1", QString::number(m_ftp->port()))
                             .replace("%2", QString::number(m_https->port()))
                             .replace("%3", QString::number(closedPort))
                             .replace("%4", QString::number(m_sftp->port()))
                             .replace("%5", QString::number(m_ftps->port()));

    MessageBox::setNextAnswer(QMessageBox::Ok);
    requiredChild<QLineEdit>(m_page.get(), "URLTxt")->setText(text);
    QSignalSpy finished(m_page.get(), &Update::runFinished);
    requiredChild<QPushButton>(m_page.get(), "updateNowBtn")->click();
    if (MessageBox::answeredBoxes().isEmpty())
        QVERIFY(finished.wait(20000));
    QCOMPARE(MessageBox::answeredBoxes().size(), 1);
    QVERIFY2(lastAnsweredBox().contains(said), qPrintable(lastAnsweredBox()));
    QVERIFY(!QFile::exists(dataFile("version.ini.part")));
    QVERIFY(!QFile::exists(dataFile("version.ini"))); // nothing arrived from a server that failed
    QVERIFY(m_started.isEmpty());
    QVERIFY(requiredChild<QPushButton>(m_page.get(), "updateNowBtn")->isEnabled());
}

// A bare address names no user: the updater's account is tried, and where the server refuses it an anonymous
// login. An address with its own user is taken as it is. The failure says which logins were refused.
void tst_update::ftpLogins_data()
{
    QTest::addColumn<QString>("server"); // "account", "anonymous" or "closed"
    QTest::addColumn<bool>("ownUser");   // the address names kov:528146
    QTest::addColumn<QString>("said");
    const QString latest = "This is the latest version";
    QTest::newRow("server for the updater's account") << "account" << false << latest;
    QTest::newRow("anonymous server: anonymous after the account was refused") << "anonymous" << false << latest;
    QTest::newRow("anonymous server, the address's own user: no anonymous try")
        << "anonymous" << true << "The server refused the login of user kov.";
    QTest::newRow("server that takes nobody: both logins named")
        << "closed" << false << "The server refused both the updater's login (user kov) and an anonymous login.";
}

void tst_update::ftpLogins()
{
    QFETCH(QString, server);
    QFETCH(bool, ownUser);
    QFETCH(QString, said);
    serveRelease("1.2.0");
    writeOldIni("1.2.0");
    const UpdateServer* chosen = server == "account"     ? m_ftp.get()
                                 : server == "anonymous" ? m_ftpAnonymous.get()
                                                         : m_ftpClosed.get();
    const QString host = QStringLiteral("127.0.0.1:%1").arg(chosen->port());
    runUpdate(ownUser ? "ftp://kov:528146@" + host + "/" : host, "Ok");
    QVERIFY2(lastAnsweredBox().contains(said), qPrintable(lastAnsweredBox()));
}

// The question before a download names the installed version and the one the server offers.
void tst_update::questionNamesBothVersions_data()
{
    QTest::addColumn<QString>("installed");
    QTest::addColumn<QString>("question");
    QTest::newRow("old.ini names the installed version")
        << "1.2.0"
        << "Installed version: 1.2.0\nOffered version: 1.3.0\nUpdate to the new version?";
    QTest::newRow("no old.ini") << "none"
                                << "Installed version: unknown\nOffered version: 1.3.0\nUpdate to the new version?";
}

void tst_update::questionNamesBothVersions()
{
    QFETCH(QString, installed);
    QFETCH(QString, question);
    serveRelease("1.3.0");
    writeOldIni(installed);
    runUpdate(ftpAddress(), "No");
    QCOMPARE(lastAnsweredBox(), "Update|" + question);
}

// The steps of a run are debug lines of their own category, off unless asked for: nothing reaches the
// terminal the program runs in.
void tst_update::debugLinesStayOffTheTerminal()
{
    static QStringList printed;
    printed.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtDebugMsg)
                printed << text;
        });
    serveRelease("1.2.0");
    writeOldIni("1.2.0");
    runUpdate(ftpAddress(), "Ok");
    qInstallMessageHandler(previous);
    QCOMPARE(printed, QStringList{});
}

void tst_update::sftpHostListedUnderAHashedName()
{
    // Debian's ssh hashes the names it adds to known_hosts.
    writeKnownHosts("hashed");
    serveRelease("1.0");
    writeOldIni("1.0");
    runUpdate(sftpAddress(), "Ok");
    QVERIFY2(lastAnsweredBox().contains("This is the latest version"), qPrintable(lastAnsweredBox()));
}

void tst_update::sftpLogsInWithTheUsersKey_data()
{
    QTest::addColumn<QStringList>("files"); // what the user's SSH folder holds beside known_hosts
    QTest::addColumn<QString>("said");
    const QString latest = "This is the latest version";
    const QString refused = "The server refused the login of user kov.";
    QTest::newRow("ed25519 key") << QStringList{"id_ed25519", "id_ed25519.pub"} << latest;
    QTest::newRow("ecdsa key without its public half") << QStringList{"id_ecdsa"} << latest;
    // The first key found is the one offered: ed25519 before ecdsa before rsa.
    QTest::newRow("a known and a stranger's key")
        << QStringList{"id_ecdsa", "id_ecdsa.pub", "stranger:id_rsa"} << latest;
    QTest::newRow("only a stranger's key") << QStringList{"stranger:id_rsa", "stranger:id_rsa.pub"} << refused;
    QTest::newRow("no key") << QStringList{} << refused;
}

void tst_update::sftpLogsInWithTheUsersKey()
{
    QFETCH(QStringList, files);
    QFETCH(QString, said);
    for (const QString& name : QDir(m_ssh.path()).entryList({"id_*"}, QDir::Files))
        QVERIFY(QFile::remove(m_ssh.filePath(name)));
    for (const QString& file : files) {
        const bool stranger = file.startsWith("stranger:");
        const QString name = stranger ? file.mid(9) : file;
        QVERIFY(QFile::copy((stranger ? m_strangerKeys : m_keys).filePath(name), m_ssh.filePath(name)));
    }
    serveRelease("1.0");
    writeOldIni("1.0");
    // The address carries the user but no password.
    runUpdate(QStringLiteral("sftp://kov@127.0.0.1:%1/").arg(m_sftp->port()), "Ok");
    QVERIFY2(lastAnsweredBox().contains(said), qPrintable(lastAnsweredBox()));
}

void tst_update::cancelDuringDownload()
{
    // 400 kB at 40 kB a second: ten seconds unless cancelled.
    UpdateServer slow(UpdateServer::Ftp, m_serverDir.filePath("slow"), {}, 40000);
    Release release;
    release.version = "2.0";
    release.payload = 400000;
    serveRelease(release, slow.root());
    writeOldIni("1.0");
    MessageBox::setNextAnswer(QMessageBox::Yes);
    MessageBox::setNextAnswer(QMessageBox::Ok);
    requiredChild<QLineEdit>(m_page.get(), "URLTxt")->setText(QStringLiteral("127.0.0.1:%1").arg(slow.port()));
    QSignalSpy finished(m_page.get(), &Update::runFinished);
    auto* progress = requiredChild<QProgressBar>(m_page.get(), "updateProgress");
    requiredChild<QPushButton>(m_page.get(), "updateNowBtn")->click();
    QTRY_VERIFY_WITH_TIMEOUT(m_page->stage() == Update::InstallerStage && progress->value() > 0, 10000);
    const QString part = QDir(m_page->downloadFolder()).filePath(installerName("2.0") + ".part");
    QVERIFY(QFile::exists(part));
    QElapsedTimer took;
    took.start();
    requiredChild<QPushButton>(m_page.get(), "cancelBtn")->click();
    QVERIFY(finished.wait(5000));
    QVERIFY(took.elapsed() < 3000);
    QCOMPARE(lastAnsweredBox(), "Update|The update was cancelled.");
    QVERIFY(!QFile::exists(part));
    QVERIFY(!QFile::exists(QDir(m_page->downloadFolder()).filePath(installerName("2.0"))));
    QVERIFY(m_started.isEmpty());
}

void tst_update::slowServerWithinItsTimeOut()
{
    // 60 kB at 30 kB a second over HTTPS: slower than the others, well above the speed limit.
    UpdateServer slow(UpdateServer::Https, m_serverDir.filePath("slow"), m_certs.path(), 30000);
    Release release;
    release.version = "2.0";
    release.payload = 60000;
    serveRelease(release, slow.root());
    TransferLimits limits = m_limits;
    limits.lowSpeedBytes = 1000;
    limits.lowSpeedSeconds = 2;
    m_page->setLimits(limits);
    runUpdate(QStringLiteral("https://127.0.0.1:%1").arg(slow.port()), "Yes Yes");
    QCOMPARE(m_started, QStringList{QDir(m_page->downloadFolder()).filePath(installerName("2.0"))});
}

void tst_update::stalledServerTimesOut()
{
    // A server that takes the connection and never says a word.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    TransferLimits limits = m_limits;
    limits.lowSpeedSeconds = 1;
    m_page->setLimits(limits);
    QElapsedTimer took;
    took.start();
    runUpdate(QStringLiteral("127.0.0.1:%1").arg(silent.serverPort()), "Ok");
    QVERIFY(lastAnsweredBox().contains("Connecting to the server failed"));
    QVERIFY(took.elapsed() < 8000);
}

void tst_update::automaticCheckAnnouncesOnlyANewerVersion()
{
    writeOldIni("1.2.0");
    m_settings.autoUpdate = 1;
    m_settings.today = 7;
    m_settings.URLTxt = ftpAddress();
    AutoUpdateCheck check;
    check.setLimits(m_limits);
    check.setProgramFolder(m_home->filePath("no-program-here"));
    check.setReleaseKeyFile(m_releaseKeys.filePath("ours.pub"));
    QSignalSpy newer(&check, &AutoUpdateCheck::newerVersion);
    QSignalSpy untrusted(&check, &AutoUpdateCheck::untrustedRelease);
    QSignalSpy finished(&check, &AutoUpdateCheck::finished);
    const QDate today(2024, 5, 20);

    m_settings.date = "2024514"; // six days ago
    QVERIFY(!check.startIfDue(m_settings, today));
    m_settings.date = "2024513";
    m_settings.autoUpdate = 0;
    QVERIFY(!check.startIfDue(m_settings, today));
    m_settings.autoUpdate = 1;

    serveRelease("1.2.0");
    QVERIFY(check.startIfDue(m_settings, today));
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.takeFirst().at(0).toBool(), true);
    QCOMPARE(newer.size(), 0);

    serveRelease("1.3.0");
    QVERIFY(check.startIfDue(m_settings, today));
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.takeFirst().at(0).toBool(), true);
    QCOMPARE(newer.size(), 1);
    QCOMPARE(newer.at(0).at(0).value<ServerRelease>().version, "1.3.0");
    QCOMPARE(dataFolder().keys(), QStringList{"old.ini"}); // announced, not fetched
    QCOMPARE(untrusted.size(), 0);

    // An unsigned newer release is not announced; the user is told it is not signed.
    Release unsigned_;
    unsigned_.version = "1.4.0";
    unsigned_.key = "stranger";
    serveRelease(unsigned_);
    QVERIFY(check.startIfDue(m_settings, today));
    QVERIFY(finished.wait(10000));
    QCOMPARE(newer.size(), 1);
    QCOMPARE(untrusted.size(), 1);
    QVERIFY2(untrusted.at(0).at(0).toString().contains("is not signed with the cardsuite release key"),
             qPrintable(untrusted.at(0).at(0).toString()));

    m_settings.URLTxt = "127.0.0.1:1";
    QVERIFY(check.startIfDue(m_settings, today));
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.takeLast().at(0).toBool(), false);
}

void tst_update::untrustedReleasesInstallNothing_data()
{
    QTest::addColumn<QString>("attack");
    QTest::addColumn<QString>("said");
    const QString unsigned_ = "is not signed with the cardsuite release key";
    const QString notRelease = "is not the signed release";
    const QString bad = "names an installer file or checksum that cannot be used";
    QTest::newRow("no signature") << "no signature" << unsigned_;
    QTest::newRow("signed with another key") << "another key" << unsigned_;
    QTest::newRow("version.ini changed after signing") << "changed" << unsigned_;
    QTest::newRow("a package of another name") << "another package" << notRelease;
    QTest::newRow("a package of another version") << "another version" << notRelease;
    QTest::newRow("a package for another machine") << "another architecture" << notRelease;
    QTest::newRow("file= with a path out of the folder") << "path" << bad;
    QTest::newRow("file= naming the user's database") << "database" << bad;
    QTest::newRow("file= naming old.ini") << "old.ini" << bad;
    QTest::newRow("no checksum") << "no checksum" << bad;
}

// A hostile server (or whoever sits on the way to a plain FTP server) gets nothing installed and changes no
// file of the data folder.
void tst_update::untrustedReleasesInstallNothing()
{
    QFETCH(QString, attack);
    QFETCH(QString, said);
    Release release;
    release.version = "1.3.0";
    if (attack == "no signature")
        release.key = "none";
    else if (attack == "another key")
        release.key = "stranger";
    else if (attack == "changed")
        release.iniChangedAfterSigning = true;
    else if (attack == "another package")
        release.package = "evil";
    else if (attack == "another version")
        release.controlVersion = "0.9";
    else if (attack == "another architecture")
        release.arch = debianArchitecture() == "amd64" ? "arm64" : "amd64";
    else if (attack == "path")
        release.file = "../Derudiz.db3";
    else if (attack == "database")
        release.file = "Derudiz.db3";
    else if (attack == "old.ini")
        release.file = "old.ini";
    else if (attack == "no checksum")
        release.withChecksum = false;
    serveRelease(release);
    writeOldIni("1.2.0");
    {
        QFile database(dataFile("Derudiz.db3"));
        QVERIFY(database.open(QIODevice::WriteOnly));
        database.write("the user's messages and contacts");
    }
    const QMap<QString, QByteArray> before = dataFolder();
    const bool asks = attack.startsWith("another ") && attack != "another key";
    runUpdate(ftpAddress(), asks ? "Yes Ok" : "Ok");
    QVERIFY2(lastAnsweredBox().contains(said), qPrintable(lastAnsweredBox()));
    QVERIFY(m_started.isEmpty());
    QCOMPARE(m_programEnds, 0);
    QCOMPARE(dataFolder(), before);
}

void tst_update::noReleaseKeyTrustsNothing()
{
    serveRelease("1.3.0");
    writeOldIni("1.2.0");
    m_page->setReleaseKeyFile({}); // and no key beside the program
    runUpdate(ftpAddress(), "Ok");
    QVERIFY2(lastAnsweredBox().contains("has no release key"), qPrintable(lastAnsweredBox()));
    QVERIFY(m_started.isEmpty());
}

// The signature check itself: the forms a signature file takes, and what it must refuse.
void tst_update::signatureForms_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<int>("result");
    QTest::newRow("raw 64 bytes") << "raw" << int(SignatureCheck::Valid);
    QTest::newRow("base64 text with a newline") << "base64" << int(SignatureCheck::Valid);
    QTest::newRow("one bit flipped") << "flipped" << int(SignatureCheck::Invalid);
    QTest::newRow("cut short") << "short" << int(SignatureCheck::Invalid);
    QTest::newRow("empty") << "empty" << int(SignatureCheck::Invalid);
    QTest::newRow("the key file is not a key") << "no key" << int(SignatureCheck::NoKey);
}

void tst_update::signatureForms()
{
    QFETCH(QString, form);
    QFETCH(int, result);
    const QByteArray ini = "[update]\nversion=1.0\n";
    QFile iniFile(m_packages.filePath("forms.ini"));
    QVERIFY(iniFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    iniFile.write(ini);
    iniFile.close();
    QProcess sign;
    sign.start("openssl", {"pkeyutl", "-sign", "-inkey", m_releaseKeys.filePath("ours.key"), "-rawin", "-in",
                           iniFile.fileName(), "-out", m_packages.filePath("forms.sig")});
    QVERIFY(sign.waitForFinished(30000) && sign.exitCode() == 0);
    QFile sigFile(m_packages.filePath("forms.sig"));
    QVERIFY(sigFile.open(QIODevice::ReadOnly));
    QByteArray signature = sigFile.readAll();
    QCOMPARE(signature.size(), 64);
    QFile keyFile(m_releaseKeys.filePath("ours.pub"));
    QVERIFY(keyFile.open(QIODevice::ReadOnly));
    QByteArray key = keyFile.readAll();
    if (form == "base64")
        signature = signature.toBase64() + "\n";
    else if (form == "flipped")
        signature[10] = char(signature[10] ^ 0x01);
    else if (form == "short")
        signature.chop(1);
    else if (form == "empty")
        signature.clear();
    else if (form == "no key")
        key = "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n";
    QCOMPARE(int(verifyReleaseFiles(ini, signature, key)), result);
}

QTEST_MAIN(tst_update)
#include "tst_update.moc"
