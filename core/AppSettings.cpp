/*
 * Keeps the process-wide pointer to the settings record and maps the locale to a language id. One
 * table moves the record's fields to and from the INI store in both directions: loadSettings reads
 * each key and converts it by the field's kind, while saveSettings writes all keys, syncs and
 * reloads. It also supplies the defaults of a new settings file. Further helpers read or write
 * single keys of other INI files named by path, each opening its own store.
 */
#include "AppSettings.h"

#include "LangTable.h"
#include "d_setINI.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include <atomic>

namespace {

// Holds only the pointer set by setAppSettings; nothing here creates or deletes the record.
std::atomic<AppSettings*> g_settings{nullptr};

QString num(int value)
{
    return QString::number(value, 10);
}

// The user's data file: the database of the phone book and the messages, beside the program's other files.
QString defaultUserDataPath()
{
    return QDir::current().absoluteFilePath(QStringLiteral("Derudiz.db3"));
}

// A field of the record that load and save carry (the design's 17 keys and the remembered service codes): its
// place in the file and how it is read and written as text.
struct SyncedKey {
    // Each row of the table sets exactly one of number and text, and that member pointer decides
    // how the value is converted.
    const char* group;
    const char* key;
    int AppSettings::*number;
    QString AppSettings::*text;
    // The value of a key the file does not hold (a file written before the key existed).
    const char* absent = "";
};

// The keys that load and save carry, in the order they are read and written.
constexpr SyncedKey kSyncedKeys[] = {
    {"General", "WindowStart", &AppSettings::WindowStart, nullptr},
    {"General", "MinStart", &AppSettings::MinStart, nullptr},
    {"General", "userDFPath", nullptr, &AppSettings::userDFPath},
    {"General", "LangID", &AppSettings::LangID, nullptr},
    {"Internet", "autoPro", &AppSettings::autoPro, nullptr},
    {"PIN", "PinID", &AppSettings::PinID, nullptr},
    {"UPDATE", "autoUpdate", &AppSettings::autoUpdate, nullptr},
    {"UPDATE", "dayUpdate", &AppSettings::dayUpdate, nullptr},
    {"UPDATE", "URLTxt", nullptr, &AppSettings::URLTxt},
    {"UPDATE", "today", &AppSettings::today, nullptr},
    {"UPDATE", "date", nullptr, &AppSettings::date},
    {"SMS", "SMSServiceTxt", nullptr, &AppSettings::SMSServiceTxt},
    {"SMS", "SMSDate", &AppSettings::SMSDate, nullptr},
    {"SMS", "reportStat", &AppSettings::reportStat, nullptr},
    {"SMS", "SaveCard", &AppSettings::SaveCard, nullptr},
    {"SMS", "PlayMusic", &AppSettings::PlayMusic, nullptr},
    {"SMS", "PlayMedia", &AppSettings::PlayMedia, nullptr},
    {"USSD", "codes", nullptr, &AppSettings::UssdCodes},
    {"Limits", "DataLimit", &AppSettings::DataLimit, nullptr},
    {"Limits", "DataUnit", &AppSettings::DataUnit, nullptr},
    {"Limits", "DataCounted", &AppSettings::DataCounted, nullptr},
    {"Limits", "TimeLimit", &AppSettings::TimeLimit, nullptr},
    {"Limits", "StartDay", &AppSettings::LimitStartDay, nullptr, "1"},
    {"Limits", "WarnPercent", &AppSettings::WarnPercent, nullptr, "80"},
    {"Limits", "HangUp", &AppSettings::HangUpAtLimit, nullptr},
    {"Limits", "DataWarned", &AppSettings::DataWarned, nullptr},
    {"Limits", "DataReached", &AppSettings::DataReached, nullptr},
    {"Limits", "TimeWarned", &AppSettings::TimeWarned, nullptr},
    {"Limits", "TimeReached", &AppSettings::TimeReached, nullptr},
};

} // namespace

AppSettings* appSettings()
{
    return g_settings.load();
}

void setAppSettings(AppSettings* settings)
{
    g_settings.store(settings);
}

QString compactDate(const QDate& day)
{
    // The parts are decimal without zero padding, so the month and the day take one or two digits
    // each.
    return num(day.year()) + num(day.month()) + num(day.day());
}

int langIdForLocale(const QString& locale)
{
    // Codeset and modifier say nothing about the language: "zh_TW.Big5@radical" is zh_TW.
    QString name = locale.section(u'.', 0, 0).section(u'@', 0, 0);
    // Both separators are accepted: "zh-Hant-HK" becomes zh, Hant, HK, and HANT answers
    // traditional.
    name.replace(u'-', u'_');
    const QStringList parts = name.split(u'_', Qt::SkipEmptyParts);
    // Every language other than Chinese maps to English.
    if (parts.isEmpty() || parts.first().compare(QLatin1String("zh"), Qt::CaseInsensitive) != 0)
        return LangEnglish;
    // The first part that names a script or territory decides: "zh_Hans_HK" is simplified, while
    // "zh_HK_Hans" is traditional.
    for (const QString& part : parts.mid(1)) {
        const QString p = part.toUpper();
        if (p == QLatin1String("HANT") || p == QLatin1String("TW") || p == QLatin1String("HK") ||
            p == QLatin1String("MO"))
            return LangTraditional;
        if (p == QLatin1String("HANS") || p == QLatin1String("CN") || p == QLatin1String("SG"))
            return LangSimplified;
    }
    // Chinese with no territory or script named: the script of the mainland, where most readers are.
    return LangSimplified;
}

int systemLangId()
{
    // The first non-empty variable wins, in POSIX precedence order; LC_ALL=C gives English, since
    // C is not zh.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty())
            return langIdForLocale(value);
    }
    return LangEnglish;
}

QList<SettingDefault> settingDefaults(const QDate& today)
{
    // Defaults for a new file, given as group, key and text. This list and kSyncedKeys differ:
    // several keys here (autoCon, APN, the NetWork group) are not carried by load and save, and
    // the USSD and Limits keys get no default here.
    const QString general = QStringLiteral("General");
    const QString internet = QStringLiteral("Internet");
    const QString sms = QStringLiteral("SMS");
    const QString network = QStringLiteral("NetWork");
    const QString pin = QStringLiteral("PIN");
    const QString update = QStringLiteral("UPDATE");
    const QString zero = QStringLiteral("0");
    return {
        {general, QStringLiteral("WindowStart"), zero},
        {general, QStringLiteral("MinStart"), zero},
        {general, QStringLiteral("userDFPath"), defaultUserDataPath()},
        {general, QStringLiteral("LangID"), num(systemLangId())},
        {internet, QStringLiteral("autoCon"), zero},
        {internet, QStringLiteral("autoPro"), zero},
        {internet, QStringLiteral("ProID"), zero},
        {internet, QStringLiteral("APN"), zero},
        {internet, QStringLiteral("APNname"), {}},
        {internet, QStringLiteral("UName"), {}},
        {internet, QStringLiteral("UPass"), {}},
        {sms, QStringLiteral("SMSServiceTxt"), {}},
        {sms, QStringLiteral("SMSDate"), zero},
        {sms, QStringLiteral("reportStat"), zero},
        {sms, QStringLiteral("SaveCard"), zero},
        {sms, QStringLiteral("PlayMusic"), zero},
        {sms, QStringLiteral("PlayMedia"), zero},
        {network, QStringLiteral("registerAuto"), zero},
        {network, QStringLiteral("NetID"), {}},
        {network, QStringLiteral("PINDIAN"), {}},
        {pin, QStringLiteral("PinID"), zero},
        {update, QStringLiteral("autoUpdate"), zero},
        {update, QStringLiteral("dayUpdate"), zero},
        {update, QStringLiteral("URLTxt"), {}},
        {update, QStringLiteral("today"), zero},
        {update, QStringLiteral("date"), compactDate(today)},
    };
}

void loadSettings(const d_setINI& store, AppSettings& settings)
{
    for (const SyncedKey& field : kSyncedKeys) {
        QString text = store.readValue(QLatin1String(field.group), QLatin1String(field.key));
        // An empty value also counts as absent, so a StartDay stored empty reads as 1 and a
        // WarnPercent stored empty reads as 80.
        if (text.isEmpty())
            text = QLatin1String(field.absent);
        if (field.number)
            settings.*field.number = iniInt(text);
        else
            settings.*field.text = text;
    }
}

void saveSettings(d_setINI& store, AppSettings& settings)
{
    for (const SyncedKey& field : kSyncedKeys) {
        const QString text = field.number ? num(settings.*field.number) : settings.*field.text;
        store.writeValue(QLatin1String(field.group), QLatin1String(field.key), text);
    }
    // Reloads after syncing so the record holds what the file now reads back, the same conversion
    // a later start would apply.
    store.sync();
    loadSettings(store, settings);
}

bool forgetStoredPin(d_setINI& store)
{
    const QString group = QStringLiteral("PIN");
    const QString key = QStringLiteral("PinTxt");
    // An empty value is no PIN, but the key goes all the same: the file keeps no place for one.
    const bool hadPin = !store.readValue(group, key).isEmpty();
    store.removeValue(group, key);
    store.sync();
    return hadPin;
}

QString userDataFile(const AppSettings& settings)
{
    const QString& path = settings.userDFPath;
    // A path stored on Windows ("C:\\...") means nothing here.
    const bool foreign = path.size() > 2 && path.at(1) == u':' && (path.at(2) == u'\\' || path.at(2) == u'/');
    // Example: "C:\\data\\x.db3" and "data/x.db3" both fall back to the default; only a non-empty
    // absolute path is used as given.
    if (path.isEmpty() || foreign || QDir::isRelativePath(path))
        return defaultUserDataPath();
    return path;
}

std::pair<QString, QString> namedCardPorts(const QString& fileName)
{
    // A missing file answers two empty strings without opening a store for it.
    if (!QFile::exists(fileName))
        return {};
    const d_setINI ini(fileName);
    const QString group = QStringLiteral("Card");
    // Values are trimmed, so surrounding spaces in the file do not reach the port names.
    return {ini.readValue(group, QStringLiteral("ControlPort")).trimmed(),
            ini.readValue(group, QStringLiteral("ModemPort")).trimmed()};
}

QString namedCardAccess(const QString& fileName)
{
    if (!QFile::exists(fileName))
        return {};
    const d_setINI ini(fileName);
    return ini.readValue(QStringLiteral("Card"), QStringLiteral("access")).trimmed();
}

int namedLangId(const QString& fileName)
{
    // A missing file or an empty key falls back to the locale's language.
    const QString id = QFile::exists(fileName)
                           ? d_setINI(fileName).readValue(QStringLiteral("General"), QStringLiteral("LangID"))
                           : QString();
    return id.isEmpty() ? systemLangId() : iniInt(id);
}

bool writeCardAccess(const QString& access, const QString& fileName)
{
    d_setINI ini(fileName);
    ini.writeValue(QStringLiteral("Card"), QStringLiteral("access"), access);
    // Answers the result of writing the file out.
    return ini.sync();
}

void writeDefaultProfile(const QString& fileName)
{
    // Writes one fixed profile group with QSettings in INI format, overwriting those keys if
    // present; several keys are written as empty strings, and sync flushes them to disk.
    QSettings profile(fileName, QSettings::IniFormat);
    profile.beginGroup(QStringLiteral("Kelmora"));
    const QString empty;
    const QString one = QStringLiteral("1");
    profile.setValue(QStringLiteral("ProfileName"), QStringLiteral("Kelmora"));
    profile.setValue(QStringLiteral("plmn"), QStringLiteral("69968"));
    profile.setValue(QStringLiteral("user"), QStringLiteral("marten"));
    profile.setValue(QStringLiteral("passWord"), QStringLiteral("480317"));
    profile.setValue(QStringLiteral("autoApn"), one);
    profile.setValue(QStringLiteral("apn"), empty);
    profile.setValue(QStringLiteral("authType"), QStringLiteral("4"));
    profile.setValue(QStringLiteral("default"), one);
    profile.setValue(QStringLiteral("autoIp"), one);
    profile.setValue(QStringLiteral("autoDns"), one);
    profile.setValue(QStringLiteral("autoWins"), one);
    profile.setValue(QStringLiteral("ip"), empty);
    profile.setValue(QStringLiteral("dns"), empty);
    profile.setValue(QStringLiteral("dnsSalt"), empty);
    profile.setValue(QStringLiteral("wins"), empty);
    profile.setValue(QStringLiteral("winSalt"), empty);
    profile.endGroup();
    profile.sync();
}

bool createPrivateFile(const QString& fileName)
{
    QFile file(fileName);
    // WriteOnly on a QFile truncates an existing file, so any previous contents are lost.
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Limits the file to its owner's read and write; the file is closed when the QFile goes out of
    // scope.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}
