/*
 * Tests the settings layer over AppSetting.ini and Profile.ini. d_setINI writes the default files
 * and reads keys in any case, loadSettings and saveSettings move an AppSettings record to and from
 * the file, and namedCardPorts and namedLangId read single values without creating a file. It also
 * checks compactDate's unpadded dates, that forgetStoredPin removes a stored PIN, and that
 * createPrivateFile and enterDataDirectory leave files and the data folder closed to group and
 * others. init fixes the locale to zh_CN.UTF-8 and moves into a fresh temporary directory, so
 * every case starts without files and a new file gets the Simplified Chinese LangID.
 */
#include "AppSettings.h"
#include "DataDir.h"
#include "LangTable.h"
#include "d_setINI.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

// A Qt Test fixture. Each case runs in its own temporary working directory, made current by init,
// because every file name here is relative.
class tst_settings : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void defaultsOfAppSetting();
    void compactDate_data();
    void compactDate();
    void defaultProfile();
    void saveThenLoadGivesWhatTheFileHolds();
    void limitsKeepTheirValuesAndDefaults();
    void integers_data();
    void integers();
    void keysAreFoundInAnyCase();
    void namedCardPorts_data();
    void namedCardPorts();
    void namedLangId_data();
    void namedLangId();
    void storedPinIsForgotten();
    void privateFilesKeepTheirModeThroughRewrites();
    void dataFolderIsClosedToOthers();

private:
    // Owns the working directory of the current case. Each init replaces it, which removes the
    // previous directory.
    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {

// AppSetting.ini as written by hand; "-" writes no file.
bool writeAppSetting(const QByteArray& text)
{
    if (text == "-")
        return true;
    QFile ini(QStringLiteral("AppSetting.ini"));
    // Succeeds only when the file opens and every byte is written; an empty text gives an empty
    // file.
    return ini.open(QIODevice::WriteOnly) && ini.write(text) == text.size();
}

} // namespace

void tst_settings::init()
{
    // A new AppSetting.ini takes the locale's language; these cases expect the Simplified Chinese one.
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
    // LC_ALL and LC_MESSAGES are cleared above because either one would take precedence over LANG.
    qputenv("LANG", "zh_CN.UTF-8");
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir::setCurrent(m_dir->path()));
}

void tst_settings::defaultsOfAppSetting()
{
    {
        // The store goes out of scope before QSettings opens the same file, so the checks read
        // what it left on disk.
        d_setINI store(QStringLiteral("AppSetting.ini"));
        store.writeDefaults(QDate(2012, 8, 31));
    }
    QSettings file(QStringLiteral("AppSetting.ini"), QSettings::IniFormat);
    // Exactly these six groups; the list comparison also checks their order as QSettings returns
    // it.
    QCOMPARE(file.childGroups(), (QStringList{"General", "Internet", "NetWork", "PIN", "SMS", "UPDATE"}));
    // Every default except userDFPath, whose value depends on the working directory. LangID is 2
    // because init set LANG to zh_CN, and date is the compact form of the date given to
    // writeDefaults.
    const QList<std::pair<const char*, QString>> expected = {
        {"General/WindowStart", "0"},  {"General/MinStart", "0"}, {"General/LangID", "2"},   {"Internet/autoCon", "0"},
        {"Internet/autoPro", "0"},     {"Internet/ProID", "0"},   {"Internet/APN", "0"},     {"Internet/APNname", ""},
        {"Internet/UName", ""},        {"Internet/UPass", ""},    {"SMS/SMSServiceTxt", ""}, {"SMS/SMSDate", "0"},
        {"SMS/reportStat", "0"},       {"SMS/SaveCard", "0"},     {"SMS/PlayMusic", "0"},    {"SMS/PlayMedia", "0"},
        {"NetWork/registerAuto", "0"}, {"NetWork/NetID", ""},     {"NetWork/PINDIAN", ""},   {"PIN/PinID", "0"},
        {"UPDATE/autoUpdate", "0"},    {"UPDATE/dayUpdate", "0"}, {"UPDATE/URLTxt", ""},     {"UPDATE/today", "0"},
        {"UPDATE/date", "2012831"},
    };
    for (const auto& [key, value] : expected) {
        QVERIFY2(file.contains(QLatin1String(key)), key);
        QCOMPARE(file.value(QLatin1String(key)).toString(), value);
    }
    // userDFPath defaults to the absolute path of the database file in the current directory.
    QCOMPARE(file.value("General/userDFPath").toString(), QDir::current().absoluteFilePath("Derudiz.db3"));
    // allKeys counts group/key pairs. The 25 listed keys plus userDFPath make 26, so the file
    // holds no key beyond these.
    QCOMPARE(file.allKeys().size(), expected.size() + 1);
}

// Year, month and day are joined without padding: 1 August 2012 gives 201281 and 31 August 2012
// gives 2012831.
void tst_settings::compactDate_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("text");
    QTest::newRow("single-digit month and day have no leading zeros") << QDate(2012, 8, 1) << "201281";
    QTest::newRow("two-digit month and day") << QDate(2026, 12, 12) << "20261212";
    QTest::newRow("the example date") << QDate(2012, 8, 31) << "2012831";
}

void tst_settings::compactDate()
{
    QFETCH(QDate, day);
    QFETCH(QString, text);
    // The leading :: calls the free function compactDate, not this test slot of the same name.
    QCOMPARE(::compactDate(day), text);
}

// writeDefaultProfile writes one group with exactly these 16 keys, and the childKeys count checks
// that nothing else was written.
void tst_settings::defaultProfile()
{
    writeDefaultProfile(QStringLiteral("Profile.ini"));
    QSettings file(QStringLiteral("Profile.ini"), QSettings::IniFormat);
    QCOMPARE(file.childGroups(), QStringList{"Kelmora"});
    file.beginGroup("Kelmora");
    const QList<std::pair<const char*, QString>> expected = {
        {"ProfileName", "Kelmora"},
        {"plmn", "69968"},
        {"user", "marten"},
        {"passWord", "480317"},
        {"autoApn", "1"},
        {"apn", ""},
        {"authType", "4"},
        {"default", "1"},
        {"autoIp", "1"},
        {"autoDns", "1"},
        {"autoWins", "1"},
        {"ip", ""},
        {"dns", ""},
        {"dnsSalt", ""},
        {"wins", ""},
        {"winSalt", ""},
    };
    QCOMPARE(file.childKeys().size(), expected.size());
    for (const auto& [key, value] : expected)
        QCOMPARE(file.value(QLatin1String(key)).toString(), value);
}

// Loads the defaults, changes fields, saves, then checks both the file and a fresh record loaded
// from it, so each changed field must survive the round trip.
void tst_settings::saveThenLoadGivesWhatTheFileHolds()
{
    d_setINI store(QStringLiteral("AppSetting.ini"));
    store.writeDefaults(QDate(2012, 8, 31));
    AppSettings record;
    loadSettings(store, record);
    QCOMPARE(record.LangID, 2);
    QCOMPARE(record.date, QStringLiteral("2012831"));

    record.WindowStart = 1;
    record.MinStart = 1;
    record.userDFPath = QStringLiteral("/home/user/数据/orbis_db.db3");
    record.LangID = 0;
    record.PinID = 3;
    record.autoPro = 1;
    record.autoUpdate = 1;
    record.dayUpdate = 15;
    record.URLTxt = QStringLiteral("ftp.example.com");
    // A negative today is stored and read back as -7, so that field is not limited to non-negative
    // values.
    record.today = -7;
    record.date = QStringLiteral("20261212");
    record.SMSServiceTxt = QStringLiteral("+8613800100500");
    record.SMSDate = 4;
    record.reportStat = 1;
    record.SaveCard = 1;
    record.PlayMusic = 1;
    record.PlayMedia = 1;
    record.autoCon = 9; // not one of the 17 keys: never written by save
    saveSettings(store, record);

    QSettings file(QStringLiteral("AppSetting.ini"), QSettings::IniFormat);
    QCOMPARE(file.value("General/userDFPath").toString(), record.userDFPath);
    QVERIFY(!file.contains("PIN/PinTxt")); // a PIN has no place in the file
    QCOMPARE(file.value("Internet/autoPro").toString(), QStringLiteral("1"));
    QCOMPARE(file.value("UPDATE/today").toString(), QStringLiteral("-7"));
    QCOMPARE(file.value("SMS/SMSDate").toString(), QStringLiteral("4"));
    QCOMPARE(file.value("Internet/autoCon").toString(), QStringLiteral("0"));

    AppSettings fresh;
    // A new d_setINI on the same file reads what saveSettings wrote through the first store.
    loadSettings(d_setINI(QStringLiteral("AppSetting.ini")), fresh);
    QCOMPARE(fresh.userDFPath, record.userDFPath);
    QCOMPARE(fresh.LangID, 0);
    QCOMPARE(fresh.PinID, 3);
    QCOMPARE(fresh.autoPro, 1);
    QCOMPARE(fresh.dayUpdate, 15);
    QCOMPARE(fresh.today, -7);
    QCOMPARE(fresh.SMSServiceTxt, record.SMSServiceTxt);
    QCOMPARE(fresh.PlayMedia, 1);
    // The fresh load gets 0 for autoCon from the file, not the 9 that existed only in memory.
    QCOMPARE(fresh.autoCon, 0);
}

// The limits live in their own group; a file written before they existed reads the start day and the warning
// share as their defaults, not as 0, and what was warned of comes back after a restart.
void tst_settings::limitsKeepTheirValuesAndDefaults()
{
    d_setINI store(QStringLiteral("AppSetting.ini"));
    store.writeDefaults(QDate(2026, 12, 12));
    AppSettings record;
    // Set to zero first, so that the loaded 1 and 80 are shown to come from loadSettings' defaults
    // for missing keys, not from the record's own initial values.
    record.LimitStartDay = 0;
    record.WarnPercent = 0;
    loadSettings(store, record);
    QCOMPARE(record.LimitStartDay, 1);
    QCOMPARE(record.WarnPercent, 80);
    QCOMPARE(record.DataLimit, 0);
    QCOMPARE(record.HangUpAtLimit, 0);

    record.DataLimit = 5;
    record.DataUnit = 1;
    record.DataCounted = 1;
    record.TimeLimit = 40;
    record.LimitStartDay = 15;
    record.WarnPercent = 90;
    record.HangUpAtLimit = 1;
    record.DataWarned = 20261215;
    record.TimeReached = 20261115;
    saveSettings(store, record);

    QSettings file(QStringLiteral("AppSetting.ini"), QSettings::IniFormat);
    QCOMPARE(file.value("Limits/StartDay").toString(), QStringLiteral("15"));
    // Limit values go into their own Limits group, under names such as StartDay that differ from
    // the record's LimitStartDay.
    QCOMPARE(file.value("Limits/DataWarned").toString(), QStringLiteral("20261215"));
    AppSettings fresh;
    loadSettings(d_setINI(QStringLiteral("AppSetting.ini")), fresh);
    QCOMPARE(fresh.DataLimit, 5);
    QCOMPARE(fresh.DataUnit, 1);
    QCOMPARE(fresh.DataCounted, 1);
    QCOMPARE(fresh.TimeLimit, 40);
    QCOMPARE(fresh.LimitStartDay, 15);
    QCOMPARE(fresh.WarnPercent, 90);
    QCOMPARE(fresh.HangUpAtLimit, 1);
    QCOMPARE(fresh.DataWarned, 20261215);
    // DataReached was never set, so it loads as 0.
    QCOMPARE(fresh.DataReached, 0);
    QCOMPARE(fresh.TimeReached, 20261115);
}

// Rows for the integer reading loadSettings uses. Plain decimal with an optional minus sign is
// accepted. Anything else, including hex, trailing letters, empty text and values beyond int,
// reads as 0.
void tst_settings::integers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("decimal") << "15" << 15;
    QTest::newRow("negative") << "-3" << -3;
    QTest::newRow("non-numeric text reads as 0") << "abc" << 0;
    QTest::newRow("trailing garbage reads as 0") << "12abc" << 0;
    QTest::newRow("empty reads as 0") << "" << 0;
    QTest::newRow("hex is not decimal") << "0x10" << 0;
    QTest::newRow("out of int range reads as 0") << "99999999999" << 0;
}

void tst_settings::integers()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    {
        // QSettings is scoped, so its destructor writes the file before loadSettings reads it.
        QSettings file(QStringLiteral("AppSetting.ini"), QSettings::IniFormat);
        file.setValue("General/LangID", text);
        file.setValue("SMS/SMSDate", text);
    }
    AppSettings record;
    // The 42 is overwritten even when the text is invalid: a bad value loads as 0, not as the
    // previous value.
    record.LangID = 42;
    loadSettings(d_setINI(QStringLiteral("AppSetting.ini")), record);
    QCOMPARE(record.LangID, value);
    QCOMPARE(record.SMSDate, value);
}

// readValue finds passWord when asked for password and autoApn when asked for autoapn, and returns
// an empty QString for a missing key.
void tst_settings::keysAreFoundInAnyCase()
{
    QFile file(QStringLiteral("Profile.ini"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[Kelmora]\npassWord=secret\nautoApn=1\n");
    file.close();
    d_setINI store(QStringLiteral("Profile.ini"));
    QCOMPARE(store.readValue("Kelmora", "password"), QStringLiteral("secret"));
    QCOMPARE(store.readValue("Kelmora", "autoapn"), QStringLiteral("1"));
    QCOMPARE(store.readValue("Kelmora", "missing"), QString());
}

// The rows show namedCardPorts reading ControlPort and ModemPort from [Card] with keys in any
// case. Surrounding quotes and blanks are trimmed, a control port may stand alone, and empty
// strings come back when the file or the group is missing.
void tst_settings::namedCardPorts_data()
{
    QTest::addColumn<QByteArray>("file"); // AppSetting.ini as written by hand; "-": no file
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("modem");
    QTest::newRow("no file") << QByteArray("-") << ""
                             << "";
    QTest::newRow("no [Card] group") << QByteArray("[General]\nLangID=1\n") << ""
                                     << "";
    QTest::newRow("both ports") << QByteArray("[Card]\nControlPort=/dev/ttyUSB2\nModemPort=/dev/ttyUSB0\n")
                                << "/dev/ttyUSB2"
                                << "/dev/ttyUSB0";
    QTest::newRow("control port alone, shared over the network")
        << QByteArray("[Card]\nControlPort=tcp:10.0.0.2:7000\n") << "tcp:10.0.0.2:7000"
        << "";
    QTest::newRow("spaces around a quoted value")
        << QByteArray("[Card]\nControlPort=\"  /dev/ttyACM1 \"\n") << "/dev/ttyACM1"
        << "";
    QTest::newRow("keys in another case, as Windows wrote them")
        << QByteArray("[Card]\ncontrolport=/dev/ttyUSB2\nMODEMPORT=/dev/ttyUSB0\n") << "/dev/ttyUSB2"
        << "/dev/ttyUSB0";
}

void tst_settings::namedCardPorts()
{
    QFETCH(QByteArray, file);
    QVERIFY(writeAppSetting(file));
    // namedCardPorts returns the control port and the modem port as a pair, unpacked here.
    const auto [control, modem] = ::namedCardPorts();
    QTEST(control, "control");
    QTEST(modem, "modem");
    QCOMPARE(QFile::exists(QStringLiteral("AppSetting.ini")), file != "-"); // reading creates no file
}

// namedLangId falls back to the locale's language, which is Simplified under init's LANG, when
// there is no file or no LangID. [%General] is how QSettings writes its General group in INI
// files, and the key is matched in any case.
void tst_settings::namedLangId_data()
{
    QTest::addColumn<QByteArray>("file"); // "-": no file
    QTest::addColumn<int>("langId");
    QTest::newRow("no file: the locale's language") << QByteArray("-") << LangSimplified;
    QTest::newRow("no LangID: the locale's language") << QByteArray("[Card]\naccess=direct\n") << LangSimplified;
    QTest::newRow("English") << QByteArray("[%General]\nLangID=0\n") << LangEnglish;
    QTest::newRow("Traditional Chinese, key in another case")
        << QByteArray("[%General]\nlangid=1\n") << LangTraditional;
}

void tst_settings::namedLangId()
{
    QFETCH(QByteArray, file);
    QVERIFY(writeAppSetting(file));
    QTEST(::namedLangId(), "langId");
    QCOMPARE(QFile::exists(QStringLiteral("AppSetting.ini")), file != "-"); // reading creates no file
}

// Writes the PIN under two spellings of the key. One forgetStoredPin call removes both and returns
// true, and a second call finds nothing and returns false.
void tst_settings::storedPinIsForgotten()
{
    {
        d_setINI store(QStringLiteral("AppSetting.ini"));
        store.writeDefaults(QDate(2012, 8, 31));
        store.writeValue("PIN", "PinTxt", "1234");
        store.writeValue("PIN", "PINTXT", "1234");
        QVERIFY(store.sync());
        QVERIFY(forgetStoredPin(store));
        QVERIFY(!forgetStoredPin(store)); // nothing left the second time
    }
    QSettings file(QStringLiteral("AppSetting.ini"), QSettings::IniFormat);
    // No keys remain at the top level, and the PIN group keeps only PinID.
    QCOMPARE(file.childKeys(), QStringList{});
    file.beginGroup("PIN");
    QCOMPARE(file.childKeys(), QStringList{"PinID"});
}

// createPrivateFile makes the file owner-only first. Two syncs, the second with changed content,
// must both leave group and others without read access.
void tst_settings::privateFilesKeepTheirModeThroughRewrites()
{
    QVERIFY(createPrivateFile(QStringLiteral("AppSetting.ini")));
    {
        d_setINI store(QStringLiteral("AppSetting.ini"));
        store.writeDefaults(QDate(2012, 8, 31));
        QVERIFY(store.sync());
        store.writeValue("PIN", "PinTxt", "1234");
        QVERIFY(store.sync());
    }
    const auto perms = QFile::permissions(QStringLiteral("AppSetting.ini"));
    QVERIFY(perms & QFileDevice::ReadOwner);
    QVERIFY(!(perms & (QFileDevice::ReadGroup | QFileDevice::ReadOther)));
}

// An older version left the folder and its files readable by everyone: entering it closes both.
void tst_settings::dataFolderIsClosedToOthers()
{
    const QString home = m_dir->filePath("data");
    QVERIFY(QDir().mkpath(home));
    // rwx for the owner and r-x for group and others: the open mode the folder must lose.
    const auto open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                      QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    QVERIFY(QFile::setPermissions(home, open));
    for (const char* name : {"Derudiz.db3", "mailbox.dat", "logs.txt"}) {
        QFile file(QDir(home).filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // Each file starts out readable by group and others.
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                    QFileDevice::ReadOther));
    }
    // Saves the variable and restores it after the call, so later tests see the environment as it
    // was.
    const QByteArray saved = qgetenv("CARDSUITE_HOME");
    qputenv("CARDSUITE_HOME", home.toLocal8Bit());
    QString error;
    // enterDataDirectory takes the folder from this variable and reports any failure text through
    // error.
    QVERIFY2(enterDataDirectory(&error), qPrintable(error));
    qputenv("CARDSUITE_HOME", saved);
    // 0x0077 covers every group and other permission bit, and neither the folder nor any of its
    // files may keep one.
    const auto others = QFileDevice::Permissions(0x0077);
    QCOMPARE(QFile::permissions(home) & others, QFileDevice::Permissions());
    for (const char* name : {"Derudiz.db3", "mailbox.dat", "logs.txt"})
        QCOMPARE(QFile::permissions(QDir(home).filePath(name)) & others, QFileDevice::Permissions());
}

QTEST_GUILESS_MAIN(tst_settings)
#include "tst_settings.moc"
