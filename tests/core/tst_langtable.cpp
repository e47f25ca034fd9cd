#include "AppSettings.h"
#include "LangTable.h"

#include <QTest>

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
};

void tst_langtable::everyEntryHasThreeTexts()
{
    for (int entry = 0; entry < static_cast<int>(Lang::Count_); ++entry) {
        for (int lang = 0; lang < LangCount; ++lang) {
            const QString text = langText(static_cast<Lang>(entry), lang);
            QVERIFY2(!text.trimmed().isEmpty(), qPrintable(QStringLiteral("entry %1 lang %2").arg(entry).arg(lang)));
            QVERIFY2(!text.contains(QChar::ReplacementCharacter), qPrintable(text));
        }
    }
    QCOMPARE(static_cast<int>(Lang::FirstExtra), 131); // the original table with its two footer entries
}

void tst_langtable::quotedEntries_data()
{
    QTest::addColumn<Lang>("entry");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("traditional");
    QTest::addColumn<QString>("simplified");
    const auto row = [](const char* name, Lang e, const char* en, const char* tr, const char* sc) {
        QTest::newRow(name) << e << QString::fromUtf8(en) << QString::fromUtf8(tr) << QString::fromUtf8(sc);
    };
    row("Connected", Lang::Connected, "Connected", "網絡已連接", "网络已连接");
    row("Disconnected", Lang::Disconnected, "Disconnected", "網絡已斷開", "网络已断开");
    row("Dialing", Lang::Dialing, "Dialing", "撥號", "拨号");
    row("Connecting", Lang::Connecting, "Connecting...", "正在撥號...", "正在拨号...");
    row("Connect OK", Lang::ConnectOK, "Connect OK...", "連接成功...", "连接成功...");
    row("Connect Fail", Lang::ConnectFail, "Connect Fail...", "連接失敗...", "连接失败...");
    row("Multiplex", Lang::Multiplex, "Multiplex", "重撥", "重拨");
    row("Cancel", Lang::Cancel, "Cancel", "取消", "取消");
    row("Main Window", Lang::MainWindow, "Main Window", "主窗口", "主窗口");
    row("Speed Flow", Lang::SpeedFlow, "Speed Flow", "流量信息", "流量信息");
    row("Exit", Lang::Exit, "Exit", "退出", "退出");
    row("exit", Lang::Exit2, "exit", "退出", "退出");
    row("return", Lang::Return, "return", "返回", "返回");
    row("help", Lang::Help, "help", "幫助", "帮助");
    row("connection", Lang::Connection, "connection", "網絡連接", "网络连接");
    row("Short message", Lang::ShortMessage, "Short message", "短消息", "短消息");
    row("Phone book", Lang::PhoneBook, "Phone book", "電話簿", "电话簿");
    row("Setting", Lang::Setting, "Setting", "設置", "设置");
    row("minimization", Lang::Minimization, "minimization", "最小化", "最小化");
    row("maximization", Lang::Maximization, "maximization", "最大化", "最大化");
    row("close", Lang::Close, "close", "關閉", "关闭");
    row("No card", Lang::NoDataFoundCardPleaseInsertTheDataCard, "No data found card, please insert the data card",
        "沒有發現數據卡,請插入數據卡", "没有发现数据卡,请插入数据卡");
    row("Last tims of PIN", Lang::LastTimsOfPIN, "Last tims of PIN:", "PIN剩餘次數:", "PIN剩余次数:");
    row("Last times of PUK", Lang::LastTimesOfPUK, "Last times of PUK:", "PUK剩餘次數:", "PUK剩余次数:");
    row("Speed", Lang::Speed, "Speed", "速率", "速率");
    row("Up", Lang::Up, "Up", "上傳", "上传");
    row("Down", Lang::Down, "Down", "下载", "下载");
    row("Connect time", Lang::ConnectTime, "Connect time", "連接時間", "连接时间");
    row("English", Lang::English, "English", "英語", "英语");
    row("Traditional Chinese", Lang::TraditionalChinese, "Traditional Chinese", "繁體中文", "繁体中文");
    row("Simplified Chinese", Lang::SimplifiedChinese, "Simplified Chinese", "簡體中文", "简体中文");
    // The hang-up texts keep the Simplified Chinese the dial dialog always showed, and now exist in every language.
    row("Disconnect", Lang::Disconnect, "Disconnect", "斷開", "断开");
    row("Disconnecting", Lang::Disconnecting, "Disconnecting....", "正在斷開連接....", "正在断开连接....");
    row("Disconnect failed", Lang::DisconnectFail, " Disconnect failed...", " 斷開失敗...", " 断开失败...");
    row("Disconnected", Lang::DisconnectOK, " Disconnected...", " 已斷開...", " 已断开...");
}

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

void tst_langtable::englishTextsOfTheTable_data()
{
    QTest::addColumn<Lang>("entry");
    QTest::addColumn<QString>("english");
    // The English texts are the program's own, odd spellings and leading blanks included.
    QTest::newRow("first entry") << Lang::SMSServiceAddress << "SMS service address";
    QTest::newRow("page title keeps its seven blanks") << Lang::Update << "       Update";
    QTest::newRow("Serch, first of three") << Lang::Serch << "Serch";
    QTest::newRow("Serch, third of three") << Lang::Serch3 << "Serch";
    QTest::newRow("fifth Save") << Lang::Save5 << "Save";
    QTest::newRow("Jian Quan") << Lang::JianQuan << "Jian Quan";
    QTest::newRow("Replay") << Lang::Replay << "Replay";
    QTest::newRow("last entry") << Lang::Up << "Up";
}

void tst_langtable::englishTextsOfTheTable()
{
    QFETCH(Lang, entry);
    QFETCH(QString, english);
    QCOMPARE(langText(entry, LangEnglish), english);
}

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
    QCOMPARE(langText(Lang::Disconnected, langId), QStringLiteral("Disconnected"));
    QCOMPARE(langText(static_cast<Lang>(9999), 0), QString());
}

void tst_langtable::followsTheSettingsRecord()
{
    AppSettings record;
    record.LangID = LangEnglish;
    setAppSettings(&record);
    QCOMPARE(langText(Lang::Disconnected), QStringLiteral("Disconnected"));
    record.LangID = LangSimplified;
    QCOMPARE(langText(Lang::Disconnected), QStringLiteral("网络已断开"));
    setAppSettings(nullptr);
}

QTEST_GUILESS_MAIN(tst_langtable)
#include "tst_langtable.moc"
