/*
 * Checks the translation table read through langText. Every entry must have non-blank text in each
 * language column, the quoted rows must match exactly, the English column must read as English,
 * and the Traditional column must hold no Simplified characters. Each English text must stand for
 * one Chinese pair, except for a few listed pairs. An out-of-range language must fall back to
 * English, and the one-argument langText must follow the LangID of the record registered with
 * setAppSettings. The last cases check how langIdForLocale and systemLangId turn locale names and
 * LC_ALL, LC_MESSAGES and LANG into a language id, which d_setINI::writeDefaults then stores as
 * LangID in a new AppSetting.ini.
 */
#include "../support/ScriptCheck.h"
#include "AppSettings.h"
#include "LangTable.h"
#include "d_setINI.h"

#include <QHash>
#include <QTemporaryDir>

#include <algorithm>

#include <QTest>

// A Qt Test fixture: each private slot runs as one test case, and a slot whose name ends in _data
// supplies the rows for the slot of the same name without that ending.
class tst_langtable : public QObject
{
    Q_OBJECT
private slots:
    void everyEntryHasThreeTexts();
    void quotedEntries_data();
    void quotedEntries();
    void englishTextsOfTheTable_data();
    void englishTextsOfTheTable();
    void outOfRangeLanguageReadsEnglish_data();
    void outOfRangeLanguageReadsEnglish();
    void followsTheSettingsRecord();
    void englishReadsAsEnglish();
    void traditionalColumnIsTraditional();
    void englishTextNamesOneThing();
    void languageOfLocale_data();
    void languageOfLocale();
    void firstStartLanguageFromEnvironment_data();
    void firstStartLanguageFromEnvironment();
};

// Walks every entry below Lang::Count_ in every column below LangCount. A text that is blank after
// trimming, or that holds U+FFFD, the character left where decoding failed, fails the check and
// names the entry and column.
void tst_langtable::everyEntryHasThreeTexts()
{
    for (int entry = 0; entry < static_cast<int>(Lang::Count_); ++entry) {
        for (int lang = 0; lang < LangCount; ++lang) {
            const QString text = langText(static_cast<Lang>(entry), lang);
            QVERIFY2(!text.trimmed().isEmpty(), qPrintable(QStringLiteral("entry %1 lang %2").arg(entry).arg(lang)));
            QVERIFY2(!text.contains(QChar::ReplacementCharacter), qPrintable(text));
        }
    }
    // Pins where the added entries begin, so an entry inserted or removed above that point changes
    // this number and fails here.
    QCOMPARE(static_cast<int>(Lang::FirstExtra), 131); // the original table with its two footer entries
}

// Each row gives an entry with its exact texts in English, Traditional and Simplified. The row
// name is the key text the entry is known by, so two rows can share an English text, as Exit and
// Exit2 do.
void tst_langtable::quotedEntries_data()
{
    QTest::addColumn<Lang>("entry");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("traditional");
    QTest::addColumn<QString>("simplified");
    // Builds one row, decoding the three literals as UTF-8 so that the Chinese texts reach
    // QCOMPARE as the same QStrings the table returns.
    const auto row = [](const char* name, Lang e, const char* en, const char* tr, const char* sc) {
        QTest::newRow(name) << e << QString::fromUtf8(en) << QString::fromUtf8(tr) << QString::fromUtf8(sc);
    };
    row("Connected", Lang::Connected, "Connected", "網絡已連接", "网络已连接");
    row("Disconnected", Lang::Disconnected, "Disconnected", "網絡已斷開", "网络已断开");
    row("Dialing", Lang::Dialing, "Dial-up", "撥號", "拨号");
    row("Connecting", Lang::Connecting, "Connecting...", "正在撥號...", "正在拨号...");
    row("Connect OK", Lang::ConnectOK, "Connected...", "連接成功...", "连接成功...");
    row("Connect Fail", Lang::ConnectFail, "Connection failed...", "連接失敗...", "连接失败...");
    row("Multiplex", Lang::Multiplex, "Redial", "重撥", "重拨");
    row("Cancel", Lang::Cancel, "Cancel", "取消", "取消");
    row("Main Window", Lang::MainWindow, "Main Window", "主窗口", "主窗口");
    row("Speed Flow", Lang::SpeedFlow, "Traffic statistics", "流量信息", "流量信息");
    row("Exit", Lang::Exit, "Exit", "退出", "退出");
    row("exit", Lang::Exit2, "Exit", "退出", "退出");
    row("return", Lang::Return, "Back", "返回", "返回");
    row("help", Lang::Help, "Help", "幫助", "帮助");
    row("connection", Lang::Connection, "Connect", "網絡連接", "网络连接");
    row("Short message", Lang::ShortMessage, "Messages", "短消息", "短消息");
    row("Phone book", Lang::PhoneBook, "Phone book", "電話簿", "电话簿");
    row("Setting", Lang::Setting, "Settings", "設置", "设置");
    row("minimization", Lang::Minimization, "Minimise", "最小化", "最小化");
    row("maximization", Lang::Maximization, "Maximise", "最大化", "最大化");
    row("close", Lang::Close, "Close", "關閉", "关闭");
    row("No card", Lang::NoDataFoundCardPleaseInsertTheDataCard, "No data card found. Please insert the data card.",
        "沒有發現數據卡,請插入數據卡", "没有发现数据卡,请插入数据卡");
    row("Last tims of PIN", Lang::LastTimsOfPIN, "PIN attempts left:", "PIN剩餘次數:", "PIN剩余次数:");
    row("Last times of PUK", Lang::LastTimesOfPUK, "PUK attempts left:", "PUK剩餘次數:", "PUK剩余次数:");
    row("Speed", Lang::Speed, "Speed", "速率", "速率");
    row("Up", Lang::Up, "Upload", "上傳", "上传");
    row("Down", Lang::Down, "Download", "下載", "下载");
    row("Connect time", Lang::ConnectTime, "Time online", "連接時間", "连接时间");
    row("English", Lang::English, "English", "英語", "英语");
    row("Traditional Chinese", Lang::TraditionalChinese, "Traditional Chinese", "繁體中文", "繁体中文");
    row("Simplified Chinese", Lang::SimplifiedChinese, "Simplified Chinese", "簡體中文", "简体中文");
    // The hang-up texts keep the Simplified Chinese the dial dialog always showed, and now exist in every language.
    row("Disconnect", Lang::Disconnect, "Disconnect", "斷開", "断开");
    row("Disconnecting", Lang::Disconnecting, "Disconnecting....", "正在斷開連接....", "正在断开连接....");
    // The leading blank in the last two hang-up texts is part of the expected text and is compared
    // as it is, without trimming.
    row("Disconnect failed", Lang::DisconnectFail, " Disconnect failed...", " 斷開失敗...", " 断开失败...");
    row("Disconnected", Lang::DisconnectOK, " Disconnected...", " 已斷開...", " 已断开...");
}

// Compares each column on its own, so a failure shows which language's text differs.
void tst_langtable::quotedEntries()
{
    QFETCH(Lang, entry);
    QFETCH(QString, english);
    QFETCH(QString, traditional);
    QFETCH(QString, simplified);
    QCOMPARE(langText(entry, LangEnglish), english);
    QCOMPARE(langText(entry, LangTraditional), traditional);
    QCOMPARE(langText(entry, LangSimplified), simplified);
}

// Spot-checks English texts from the first entry of the table to its last. It includes entries
// whose enum names keep the misspellings or pinyin that englishReadsAsEnglish bans from the texts
// themselves.
void tst_langtable::englishTextsOfTheTable_data()
{
    QTest::addColumn<Lang>("entry");
    QTest::addColumn<QString>("english");
    // The English column is written as an English speaker writes; the blanks that place a page title stay.
    QTest::newRow("first entry") << Lang::SMSServiceAddress << "Message service centre";
    // The seven leading spaces are compared exactly, so a text that was trimmed or re-spaced fails
    // this row.
    QTest::newRow("page title keeps its seven blanks") << Lang::Update << "       Update";
    QTest::newRow("search, first of three") << Lang::Serch << "Search";
    QTest::newRow("find") << Lang::Serch2 << "Find";
    QTest::newRow("fifth Save") << Lang::Save5 << "Save";
    QTest::newRow("authentication") << Lang::JianQuan << "Authentication";
    QTest::newRow("frequency band") << Lang::PinDian << "Frequency band";
    QTest::newRow("reply") << Lang::Replay << "Reply";
    QTest::newRow("manual") << Lang::Hand << "Manual";
    QTest::newRow("disable PIN") << Lang::UnablePIN << "Disable PIN";
    QTest::newRow("start at login") << Lang::AutoStartWhenTheLogins << "Start when I log in";
    QTest::newRow("update interval") << Lang::PerOfAutoUpdate << "Automatic update interval";
    QTest::newRow("message validity") << Lang::SMSEnableTime << "Message validity";
    QTest::newRow("last entry") << Lang::Up << "Upload";
}

void tst_langtable::englishTextsOfTheTable()
{
    QFETCH(Lang, entry);
    QFETCH(QString, english);
    QCOMPARE(langText(entry, LangEnglish), english);
}

// Language ids below 0, equal to the column count, and far beyond it: 3 is one past the last
// column, so the valid ids are 0 to 2.
void tst_langtable::outOfRangeLanguageReadsEnglish_data()
{
    QTest::addColumn<int>("langId");
    QTest::newRow("negative") << -1;
    QTest::newRow("one past the last column") << 3;
    QTest::newRow("far out") << 1000000;
}

void tst_langtable::outOfRangeLanguageReadsEnglish()
{
    QFETCH(int, langId);
    // Each of these ids returns the English text instead of failing or reading past the table.
    QCOMPARE(langText(Lang::Disconnected, langId), QStringLiteral("Disconnected"));
    // An entry number beyond the table returns an empty QString, not English, even for the valid
    // column 0.
    QCOMPARE(langText(static_cast<Lang>(9999), 0), QString());
}

// The one-argument langText reads LangID from the registered record at each call. Changing
// record.LangID after setAppSettings therefore changes the next result without a second
// registration.
void tst_langtable::followsTheSettingsRecord()
{
    AppSettings record;
    record.LangID = LangEnglish;
    setAppSettings(&record);
    QCOMPARE(langText(Lang::Disconnected), QStringLiteral("Disconnected"));
    record.LangID = LangSimplified;
    QCOMPARE(langText(Lang::Disconnected), QStringLiteral("网络已断开"));
    // Unregisters the record before this local goes out of scope, so later calls do not read
    // through a pointer to a destroyed object.
    setAppSettings(nullptr);
}

// Misspellings, pinyin and mistranslations the English column once held; none may come back.
void tst_langtable::englishReadsAsEnglish()
{
    // Each substring is matched case-sensitively anywhere in each English text. The trailing blank
    // in "Unable " limits that ban to the word followed by a space.
    const char* const wrong[] = {"Serch",      "Replay",     "Multiplex", "Jian Quan",   "Pin Dian",   "Unable ",
                                 "tims",       "the logins", "Per of",    "enable time", "Speed Flow", "NetWork",
                                 "collectBox", "sendBox",    "draftBox",  "DustbinBox",  "Reportbox",  "Save OK"};
    for (int entry = 0; entry < static_cast<int>(Lang::Count_); ++entry) {
        const QString english = langText(static_cast<Lang>(entry), LangEnglish);
        for (const char* word : wrong)
            QVERIFY2(!english.contains(QLatin1String(word)),
                     qPrintable(QStringLiteral("entry %1: %2").arg(entry).arg(english)));
        // "Hand" is checked by equality, not as a substring, so longer words that contain it still
        // pass.
        QVERIFY2(english != QLatin1String("Hand"), "entry holds \"Hand\" for manual");
        // A non-empty result from ScriptCheck::foreignCharacter means the English text holds a
        // character foreign to that column, and it fails the check.
        QVERIFY2(ScriptCheck::foreignCharacter(english, LangEnglish).isEmpty(), qPrintable(english));
    }
}

// Passes every Traditional text to ScriptCheck::foreignCharacter. Whatever it returns is reported
// as the Simplified character found, along with the entry number and the full text.
void tst_langtable::traditionalColumnIsTraditional()
{
    for (int entry = 0; entry < static_cast<int>(Lang::Count_); ++entry) {
        const QString text = langText(static_cast<Lang>(entry), LangTraditional);
        const QString found = ScriptCheck::foreignCharacter(text, LangTraditional);
        QVERIFY2(found.isEmpty(),
                 qPrintable(QStringLiteral("entry %1 holds the Simplified %2: %3").arg(entry).arg(found, text)));
    }
}

// A window switched out of English finds each text's entry by its English: two entries with one English text
// and different Chinese would give one of them the other's Chinese. The pairs below never stand in a window
// that is switched: the updater's notice title, the unused third "Search", and the import's field label
// (its dialog is modal and built anew each time).
void tst_langtable::englishTextNamesOneThing()
{
    // Pairs allowed to share an English text while their Chinese differs. The order inside a pair
    // does not matter, because both entries are looked up with contains.
    const QList<QList<Lang>> shared = {
        {Lang::Update2, Lang::UpdateTitle}, {Lang::Serch, Lang::Serch3}, {Lang::HomePhone, Lang::FieldHome}};
    // Maps each English text to the first entry that had it, so every later entry with that text
    // is compared against that first one.
    QHash<QString, Lang> seen;
    for (int row = 0; row < static_cast<int>(Lang::Count_); ++row) {
        const auto entry = static_cast<Lang>(row);
        const QString english = langText(entry, LangEnglish);
        const auto it = seen.constFind(english);
        if (it == seen.constEnd()) {
            seen.insert(english, entry);
            continue;
        }
        // A repeat whose Simplified and Traditional texts both equal the first entry's does no
        // harm, because a lookup by English gives the same Chinese from either entry.
        if (langText(*it, LangSimplified) == langText(entry, LangSimplified) &&
            langText(*it, LangTraditional) == langText(entry, LangTraditional))
            continue;
        // Otherwise the first holder and this entry must sit in one listed pair. For example,
        // Update2 seen first and UpdateTitle later passes, while two entries from different pairs
        // fail.
        const bool allowed = std::any_of(shared.begin(), shared.end(), [&](const QList<Lang>& pair) {
            return pair.contains(*it) && pair.contains(entry);
        });
        QVERIFY2(
            allowed,
            qPrintable(
                QStringLiteral("\"%1\" is entry %2 and entry %3").arg(english).arg(static_cast<int>(*it)).arg(row)));
    }
}

// Expected languages for locale names. C, POSIX, other languages, empty text and unparseable names
// give English. Chinese is split by script (Hans or Hant, matched in any case) or by territory (CN
// and SG give Simplified; TW, HK and MO give Traditional), and a bare zh gives Simplified.
void tst_langtable::languageOfLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("langId");
    QTest::newRow("C") << "C" << LangEnglish;
    QTest::newRow("C.UTF-8") << "C.UTF-8" << LangEnglish;
    QTest::newRow("POSIX") << "POSIX" << LangEnglish;
    QTest::newRow("en_GB.UTF-8") << "en_GB.UTF-8" << LangEnglish;
    QTest::newRow("de_DE@euro") << "de_DE@euro" << LangEnglish;
    QTest::newRow("zh_CN.UTF-8") << "zh_CN.UTF-8" << LangSimplified;
    QTest::newRow("zh_CN.GB18030") << "zh_CN.GB18030" << LangSimplified;
    QTest::newRow("zh_SG") << "zh_SG.UTF-8" << LangSimplified;
    QTest::newRow("zh_Hans") << "zh_Hans" << LangSimplified;
    QTest::newRow("zh-Hans-CN") << "zh-Hans-CN" << LangSimplified;
    QTest::newRow("zh_TW.UTF-8") << "zh_TW.UTF-8" << LangTraditional;
    QTest::newRow("zh_TW.Big5") << "zh_TW.Big5" << LangTraditional;
    QTest::newRow("zh_HK") << "zh_HK.UTF-8" << LangTraditional;
    QTest::newRow("zh_MO") << "zh_MO" << LangTraditional;
    QTest::newRow("zh_Hant") << "zh_Hant" << LangTraditional;
    QTest::newRow("zh-Hant-TW") << "zh-Hant-TW" << LangTraditional;
    QTest::newRow("zh_Hant_HK lower case") << "zh_hant_hk" << LangTraditional;
    QTest::newRow("Chinese without territory") << "zh" << LangSimplified;
    QTest::newRow("empty") << "" << LangEnglish;
    // zhx is not zh followed by a separator, so it is not taken as Chinese and falls back to
    // English.
    QTest::newRow("not a locale") << "zhx_TW" << LangEnglish;
}

void tst_langtable::languageOfLocale()
{
    QFETCH(QString, locale);
    QFETCH(int, langId);
    QCOMPARE(langIdForLocale(locale), langId);
}

// A null QByteArray means the variable is unset, while an empty one means it is set to empty text.
// The rows show LC_ALL taking precedence over LC_MESSAGES, which takes precedence over LANG, and
// an empty LC_ALL being skipped as if unset.
void tst_langtable::firstStartLanguageFromEnvironment_data()
{
    QTest::addColumn<QByteArray>("lcAll");
    QTest::addColumn<QByteArray>("lcMessages");
    QTest::addColumn<QByteArray>("lang");
    QTest::addColumn<int>("langId");
    QTest::newRow("LANG=C.UTF-8") << QByteArray() << QByteArray() << QByteArray("C.UTF-8") << LangEnglish;
    QTest::newRow("LANG=en_GB.UTF-8") << QByteArray() << QByteArray() << QByteArray("en_GB.UTF-8") << LangEnglish;
    QTest::newRow("LANG=zh_CN.UTF-8") << QByteArray() << QByteArray() << QByteArray("zh_CN.UTF-8") << LangSimplified;
    QTest::newRow("LANG=zh_TW.UTF-8") << QByteArray() << QByteArray() << QByteArray("zh_TW.UTF-8") << LangTraditional;
    QTest::newRow("LC_MESSAGES before LANG")
        << QByteArray() << QByteArray("zh_HK.UTF-8") << QByteArray("en_US.UTF-8") << LangTraditional;
    QTest::newRow("LC_ALL before both") << QByteArray("en_US.UTF-8") << QByteArray("zh_TW.UTF-8")
                                        << QByteArray("zh_CN.UTF-8") << LangEnglish;
    QTest::newRow("empty LC_ALL is not set")
        << QByteArray("") << QByteArray() << QByteArray("zh_SG.UTF-8") << LangSimplified;
    QTest::newRow("nothing set") << QByteArray() << QByteArray() << QByteArray() << LangEnglish;
}

// A new AppSetting.ini takes its LangID from the environment the program starts in.
void tst_langtable::firstStartLanguageFromEnvironment()
{
    QFETCH(QByteArray, lcAll);
    QFETCH(QByteArray, lcMessages);
    QFETCH(QByteArray, lang);
    QFETCH(int, langId);
    // Only a null value unsets the variable; an empty but non-null value is exported as an empty
    // variable, which the "empty LC_ALL" row needs.
    const auto set = [](const char* name, const QByteArray& value) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    set("LC_ALL", lcAll);
    set("LC_MESSAGES", lcMessages);
    set("LANG", lang);
    // Checks the environment lookup on its own before checking what a new settings file stores.
    QCOMPARE(systemLangId(), langId);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("AppSetting.ini"));
    {
        d_setINI store(file);
        // writeDefaults is given a fixed date, so the file written here does not depend on the
        // current date.
        store.writeDefaults(QDate(2024, 5, 1));
        QVERIFY(store.sync());
    }
    // LangID is read back as text and compared with the decimal string of the expected id, for
    // example "2" for a zh_CN locale.
    QCOMPARE(d_setINI(file).readValue(QStringLiteral("General"), QStringLiteral("LangID")), QString::number(langId));
    // Clears all three variables so that later cases start from an unset environment rather than
    // from this row's values.
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
    qunsetenv("LANG");
}

// Runs the slots without a GUI application object. The moc include supplies the meta-object for a
// Q_OBJECT class declared in this .cpp file.
QTEST_GUILESS_MAIN(tst_langtable)
#include "tst_langtable.moc"
