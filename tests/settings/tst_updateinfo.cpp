#include "InstallerLauncher.h"
#include "UpdateInfo.h"
#include "UpdateTransfer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// The updater's rules that need no server: versions, the automatic check's period, server addresses,
// where old.ini is found, and how an installer is handed to the system.
class tst_updateinfo : public QObject
{
    Q_OBJECT
private slots:
    void newerVersion_data();
    void newerVersion();
    void checkDue_data();
    void checkDue();
    void period_data();
    void period();
    void address_data();
    void address();
    void installedVersionPrefersTheDataFolder();
    void releaseProblems_data();
    void releaseProblems();
    void releaseIsReadAfresh();
    void installerCommand_data();
    void installerCommand();
};

void tst_updateinfo::newerVersion_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("installed");
    QTest::addColumn<bool>("newer");
    QTest::newRow("same version is not new") << "1.2.0"
                                             << "1.2.0" << false;
    QTest::newRow("a higher patch level is new") << "1.2.1"
                                                 << "1.2.0" << true;
    QTest::newRow("an older server version is not offered") << "1.1.9"
                                                            << "1.2.0" << false;
    QTest::newRow("numbers, not text: 1.10 is after 1.9") << "1.10"
                                                          << "1.9" << true;
    QTest::newRow("numbers, not text: 1.9 is before 1.10") << "1.9"
                                                           << "1.10" << false;
    QTest::newRow("trailing zeros do not count") << "1.00"
                                                 << "1.0" << false;
    QTest::newRow("a longer version with more is new") << "1.2.0.1"
                                                       << "1.2" << true;
    QTest::newRow("missing old.ini: any version is new") << "0.1"
                                                         << "" << true;
    QTest::newRow("text versions that differ are new") << "2012-beta"
                                                       << "2012" << true;
    QTest::newRow("text versions that are equal are not") << "v1-rc"
                                                          << "v1-rc" << false;
    QTest::newRow("another script's digits are text, not numbers") << QStringLiteral("\u0661.\u0662") << "0.0" << true;
}

void tst_updateinfo::newerVersion()
{
    QFETCH(QString, server);
    QFETCH(QString, installed);
    QFETCH(bool, newer);
    QCOMPARE(isNewerVersion(server, installed), newer);
}

void tst_updateinfo::checkDue_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<int>("period");
    QTest::addColumn<QDate>("now");
    QTest::addColumn<bool>("due");
    const QDate now(2024, 3, 15);
    QTest::newRow("saved today, daily: not yet") << "2024315" << 1 << now << false;
    QTest::newRow("saved yesterday, daily: due") << "2024314" << 1 << now << true;
    QTest::newRow("6 days of 7: not yet") << "202439" << 7 << now << false;
    QTest::newRow("7 days of 7: due") << "202438" << 7 << now << true;
    QTest::newRow("30 days across a year end") << "20231215" << 30 << QDate(2024, 1, 14) << true;
    QTest::newRow("29 days across a year end") << "20231216" << 30 << QDate(2024, 1, 14) << false;
    // 2024113 is 13 January or 3 November: the later date that has passed counts, so no check comes early.
    QTest::newRow("ambiguous date, later reading counts") << "2024113" << 15 << QDate(2024, 11, 10) << false;
    QTest::newRow("ambiguous date, only earlier reading has passed") << "2024113" << 15 << QDate(2024, 2, 1) << true;
    QTest::newRow("date in the future (clock put back): due") << "2030101" << 30 << now << true;
    QTest::newRow("empty date: due") << "" << 7 << now << true;
    QTest::newRow("garbage date: due") << "20x4315" << 7 << now << true;
    QTest::newRow("impossible date (31 February): due") << "2024231" << 30 << now << true;
}

void tst_updateinfo::checkDue()
{
    QFETCH(QString, date);
    QFETCH(int, period);
    QFETCH(QDate, now);
    QFETCH(bool, due);
    QCOMPARE(updateCheckDue(date, period, now), due);
}

void tst_updateinfo::period_data()
{
    QTest::addColumn<int>("today");
    QTest::addColumn<int>("dayUpdate");
    QTest::addColumn<int>("days");
    QTest::newRow("stored period wins") << 15 << 0 << 15;
    QTest::newRow("no period stored: from the list index") << 0 << 3 << 30;
    QTest::newRow("an odd period: from the list index") << 12 << 1 << 7;
    QTest::newRow("nothing usable: daily") << 0 << 9 << 1;
}

void tst_updateinfo::period()
{
    QFETCH(int, today);
    QFETCH(int, dayUpdate);
    QFETCH(int, days);
    QCOMPARE(updatePeriodDays(today, dayUpdate), days);
}

void tst_updateinfo::address_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("url"); // of version.ini; empty when refused
    QTest::addColumn<QString>("user");
    QTest::newRow("bare host is FTP on 21") << "update.example.com"
                                            << "ftp://update.example.com:21/version.ini"
                                            << "";
    QTest::newRow("host and port") << " 10.0.0.7:2121 "
                                   << "ftp://10.0.0.7:2121/version.ini"
                                   << "";
    QTest::newRow("IPv6 host and port") << "[::1]:2121"
                                        << "ftp://[::1]:2121/version.ini"
                                        << "";
    QTest::newRow("ftp URL with folder and credentials") << "ftp://me:secret@example.com/pub/cs"
                                                         << "ftp://example.com:21/pub/cs/version.ini"
                                                         << "me";
    QTest::newRow("ftps default port") << "ftps://example.com/"
                                       << "ftps://example.com:990/version.ini"
                                       << "";
    QTest::newRow("sftp default port") << "sftp://example.com/srv/"
                                       << "sftp://example.com:22/srv/version.ini"
                                       << "";
    QTest::newRow("https with port") << "HTTPS://example.com:8443/u"
                                     << "https://example.com:8443/u/version.ini"
                                     << "";
    QTest::newRow("plain http is refused") << "http://example.com"
                                           << ""
                                           << "";
    QTest::newRow("file URL is refused") << "file:///etc/passwd"
                                         << ""
                                         << "";
    QTest::newRow("empty is refused") << "   "
                                      << ""
                                      << "";
    QTest::newRow("host with a path is refused") << "example.com/x"
                                                 << ""
                                                 << "";
    QTest::newRow("host with a space is refused") << "exa mple.com"
                                                  << ""
                                                  << "";
    QTest::newRow("port out of range is refused") << "example.com:70000"
                                                  << ""
                                                  << "";
    QTest::newRow("URL with a query is refused") << "https://example.com/?a=1"
                                                 << ""
                                                 << "";
}

void tst_updateinfo::address()
{
    QFETCH(QString, text);
    QFETCH(QString, url);
    QFETCH(QString, user);
    QString error;
    const auto address = parseUpdateAddress(text, 21, &error);
    if (url.isEmpty()) {
        QVERIFY(!address);
        QVERIFY(!error.isEmpty());
        return;
    }
    QVERIFY2(address, qPrintable(error));
    QCOMPARE(QString::fromLatin1(address->fileUrl("version.ini").toEncoded()), url);
    QCOMPARE(address->user, user);
}

void tst_updateinfo::installedVersionPrefersTheDataFolder()
{
    QTemporaryDir dir;
    const QString data = dir.filePath("data");
    const QString program = dir.filePath("usr/bin");
    QDir().mkpath(data);
    QDir().mkpath(dir.filePath("usr/share/cardsuite"));
    QCOMPARE(installedVersion(data, program), QString());

    QFile installed(dir.filePath("usr/share/cardsuite/old.ini"));
    QVERIFY(installed.open(QIODevice::WriteOnly));
    installed.write("[update]\nversion=1.0.0\n");
    installed.close();
    QCOMPARE(installedVersion(data, program), "1.0.0");

    QFile local(data + "/old.ini");
    QVERIFY(local.open(QIODevice::WriteOnly));
    local.write("[update]\nVersion=2.0\n"); // written on Windows: the key's case differs
    local.close();
    QCOMPARE(installedVersion(data, program), "2.0");
}

void tst_updateinfo::releaseProblems_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("problem");
    QTest::addColumn<QString>("file");
    const QByteArray sha = "sha256=" + QByteArray(64, 'a') + "\n";
    const QByteArray proper = defaultInstallerName("1.3").toLatin1();
    QTest::newRow("version only: no package named")
        << QByteArray("[update]\nversion=1.3\n") << int(ReleaseProblem::BadFileName) << "";
    QTest::newRow("the package's own name and its checksum, in capitals")
        << ("[update]\nversion=1.3\nfile=" + proper + "\n" + sha.toUpper().replace("SHA256", "sha256"))
        << int(ReleaseProblem::None) << QString::fromLatin1(proper);
    QTest::newRow("no version") << ("[update]\nfile=" + proper + "\n" + sha) << int(ReleaseProblem::NoVersion)
                                << QString::fromLatin1(proper);
    QTest::newRow("a path out of the folder")
        << ("[update]\nversion=2\nfile=../../.bashrc\n" + sha) << int(ReleaseProblem::BadFileName) << "../../.bashrc";
    QTest::newRow("a hidden file") << ("[update]\nversion=2\nfile=.profile\n" + sha) << int(ReleaseProblem::BadFileName)
                                   << ".profile";
    QTest::newRow("a file of the data folder")
        << ("[update]\nversion=2\nfile=Derudiz.db3\n" + sha) << int(ReleaseProblem::BadFileName) << "Derudiz.db3";
    QTest::newRow("another version's package") << ("[update]\nversion=1.4\nfile=" + proper + "\n" + sha)
                                               << int(ReleaseProblem::BadFileName) << QString::fromLatin1(proper);
    QTest::newRow("a checksum that is not SHA-256") << ("[update]\nversion=1.3\nfile=" + proper + "\nsha256=abc\n")
                                                    << int(ReleaseProblem::BadChecksum) << QString::fromLatin1(proper);
    QTest::newRow("no checksum") << ("[update]\nversion=1.3\nfile=" + proper + "\n") << int(ReleaseProblem::BadChecksum)
                                 << QString::fromLatin1(proper);
    QTest::newRow("Windows line ends, comments, other groups, any case, quotes")
        << ("; made by hand\r\n[other]\r\nfile=no.deb\r\n[Update]\r\n# the release\r\nVersion = 1.3 \r\n"
            "FILE=\"" +
            proper + "\"\r\n" + sha.trimmed() + "\r\n")
        << int(ReleaseProblem::None) << QString::fromLatin1(proper);
}

void tst_updateinfo::releaseProblems()
{
    QFETCH(QByteArray, ini);
    QFETCH(int, problem);
    QFETCH(QString, file);
    QTemporaryDir dir;
    QFile version(dir.filePath("version.ini"));
    QVERIFY(version.open(QIODevice::WriteOnly));
    version.write(ini);
    version.close();
    ReleaseProblem found = ReleaseProblem::None;
    const ServerRelease release = readRelease(version.fileName(), &found);
    QCOMPARE(int(found), problem);
    QCOMPARE(release.file, file);
    QVERIFY(release.sha256 == release.sha256.toLower());
}

// A new version.ini of the same size with the same time stamp (two downloads within one step of the file
// system's clock) is read as it is now, not as it was.
void tst_updateinfo::releaseIsReadAfresh()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("version.ini");
    QDateTime stamp;
    for (const char* version : {"1.2.0", "1.3.0"}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray("[update]\nversion=") + version + "\n");
        QVERIFY(file.flush());
        if (stamp.isValid())
            QVERIFY(file.setFileTime(stamp, QFileDevice::FileModificationTime));
        file.close();
        stamp = QFileInfo(path).lastModified();
        ReleaseProblem problem = ReleaseProblem::None;
        QCOMPARE(readRelease(path, &problem).version, QString::fromLatin1(version));
    }
}

void tst_updateinfo::installerCommand_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("pkexec");
    QTest::addColumn<bool>("xdgOpen");
    QTest::addColumn<QStringList>("command");
    const QString deb = "/data/cardsuite_1.3_amd64.deb";
    QTest::newRow("package through pkexec and apt-get")
        << deb << true << true << QStringList{"pkexec", "apt-get", "install", "-y", deb};
    QTest::newRow("package to the desktop's installer without pkexec")
        << deb << false << true << QStringList{"xdg-open", deb};
    QTest::newRow("package with neither: nothing to start") << deb << false << false << QStringList{};
    QTest::newRow("another installer runs itself")
        << "/data/setup.exe" << true << true << QStringList{"/data/setup.exe"};
}

void tst_updateinfo::installerCommand()
{
    QFETCH(QString, file);
    QFETCH(bool, pkexec);
    QFETCH(bool, xdgOpen);
    QFETCH(QStringList, command);
    QCOMPARE(SystemInstallerLauncher::command(file, pkexec, xdgOpen), command);
}

QTEST_GUILESS_MAIN(tst_updateinfo)
#include "tst_updateinfo.moc"
