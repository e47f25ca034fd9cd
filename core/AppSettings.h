#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include <utility>

class d_setINI;

// The values of AppSetting.ini, one record per process. Field names are the keys of the file.
struct AppSettings {
    // General
    int WindowStart = 0;
    int MinStart = 0;
    QString userDFPath;
    int LangID = 0;
    // Internet
    int autoCon = 0;
    int autoPro = 0; // the profile choice the page shows: 0 automatic (the first-run value), 1 by hand
    int ProID = 0;
    int APN = 0;
    QString APNname;
    QString UName;
    QString UPass;
    // SMS
    QString SMSServiceTxt;
    int SMSDate = 0;
    int reportStat = 0;
    int SaveCard = 0;
    int PlayMusic = 0;
    int PlayMedia = 0;
    // NetWork
    int registerAuto = 0;
    QString NetID;
    QString PINDIAN;
    // PIN: the chosen operation only. The design also kept the PIN field's text (PinTxt); a PIN is never
    // written to disk, so the record has no place for it.
    int PinID = 0;
    // UPDATE
    int autoUpdate = 0;
    int dayUpdate = 0;
    QString URLTxt;
    int today = 0;
    QString date;
    // USSD: the service codes used, newest first, separated by ';'
    QString UssdCodes;
    // Limits: the monthly allowances (0: none). DataLimit is in DataUnit (0 MB, 1 GB); DataCounted 0 counts
    // download and upload, 1 download, 2 upload; TimeLimit is in hours; the accounting month starts on
    // LimitStartDay (1..28); a warning comes at WarnPercent of an allowance; HangUpAtLimit 1 offers to hang up.
    int DataLimit = 0;
    int DataUnit = 0;
    int DataCounted = 0;
    int TimeLimit = 0;
    int LimitStartDay = 1;
    int WarnPercent = 80;
    int HangUpAtLimit = 0;
    // What was said, as the first day (yyyymmdd) of the accounting month it was said in; 0 never.
    int DataWarned = 0;
    int DataReached = 0;
    int TimeWarned = 0;
    int TimeReached = 0;
    // Not stored: which window the main window shows (0 main, 1 settings, 2 messages, 3 phone book, 4 statistics).
    int pageIndex = 0;
};

// The one record of the process, published by the main window; null before that.
AppSettings* appSettings();
void setAppSettings(AppSettings* settings);

// The file names the program keeps in its working directory.
inline constexpr const char* AppSettingFile = "AppSetting.ini";
inline constexpr const char* ProfileFile = "Profile.ini";

// The card's ports where AppSetting.ini names them: group "Card", keys "ControlPort" and "ModemPort" (a device
// path or tcp:HOST:PORT), put there by hand for a card the discovery does not find; the program never writes
// them. First the control port, then the modem port, trimmed; empty when the file or the key is missing.
std::pair<QString, QString> namedCardPorts(const QString& fileName = QString::fromLatin1(AppSettingFile));
// How the program reaches the card: AppSetting.ini's [Card] access ("automatic", "modemmanager", "direct");
// empty when the file names none.
QString namedCardAccess(const QString& fileName = QString::fromLatin1(AppSettingFile));
bool writeCardAccess(const QString& access, const QString& fileName = QString::fromLatin1(AppSettingFile));
// The interface language (LangID) AppSetting.ini names; the user's locale's, which a new file starts with, when
// the file or the key is missing.
int namedLangId(const QString& fileName = QString::fromLatin1(AppSettingFile));

// The interface language for a locale name as the C library reads it (language[_territory][.codeset][@modifier],
// or a BCP 47 tag such as zh-Hant-TW): Simplified Chinese for zh_CN, zh_SG and zh_Hans, Traditional Chinese
// for zh_TW, zh_HK, zh_MO and zh_Hant, English for every other locale, C and POSIX included.
int langIdForLocale(const QString& locale);

// The interface language of the user's locale: the first of LC_ALL, LC_MESSAGES and LANG that is set and
// not empty, in the order the C library gives them precedence. A new AppSetting.ini starts with it.
int systemLangId();

// One first-run value of AppSetting.ini, in the order the file is written.
struct SettingDefault {
    QString group;
    QString key;
    QString text;
};
QList<SettingDefault> settingDefaults(const QDate& today);

// The `date` default: year, month and day in decimal without leading zeros, run together (2012831).
QString compactDate(const QDate& day);

// Loads and saves the 17 keys of the design the program keeps in sync with the record, and its own (the service
// codes, the limits). Save writes, then loads, so the
// record ends up holding exactly what the file holds. The PIN's text is not one of them (it is never kept);
// the profile choice of the Internet group is.
void loadSettings(const d_setINI& store, AppSettings& settings);
void saveSettings(d_setINI& store, AppSettings& settings);

// Removes a PIN an earlier version left in AppSetting.ini ([PIN] PinTxt). True when there was one.
bool forgetStoredPin(d_setINI& store);

// The database the program opens for the phone book and the messages: the record's userDFPath when it
// names a file of this system, else Derudiz.db3 in the data folder.
QString userDataFile(const AppSettings& settings);

// Writes the default connection profile (group "Kelmora") into the given INI file.
void writeDefaultProfile(const QString& fileName);

// Creates an empty file readable by the owner only (these files hold a PIN and dial-up passwords).
// False when it cannot be created.
bool createPrivateFile(const QString& fileName);
