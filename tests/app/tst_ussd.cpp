/*
 * Drives UssdWindow through its named child widgets: it types a code into ussdCode and clicks
 * ussdSend. It then reads ussdConversation, the ussdNote label and the ussdEnd button.
 * Conversations run against E2eCard started with kScenario, whose reply entries decide whether a
 * session stays open. A malformed code is checked against FakeCard, which records any request it
 * gets. Each test reads its language from m_settings, which init installs through setAppSettings
 * and cleanup removes. Each window is built with a list of remembered codes and a callback that
 * receives the list whenever it changes.
 */
#include "AppSettings.h"
#include "CardThread.h"
#include "DevResultText.h"
#include "E2eCard.h"
#include "FakeCard.h"
#include "LangTable.h"
#include "ProgramCardRelease.h"
#include "UssdWindow.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

// The service-code window as a user drives it: a code typed and sent, the network's answers read in the
// conversation, a menu answered in place, a session ended, on the card simulator.
class tst_ussd : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void conversationOnTheCard_data();
    void conversationOnTheCard();
    void malformedCodeIsRefusedBeforeTheCard();
    void captionsInTheUsersLanguage_data();
    void captionsInTheUsersLanguage();

private:
    static QStringList lines(const UssdWindow& w);
    static void send(UssdWindow& w, const QString& code);
    // Installed by pointer in init, so changing LangID here changes what an open window reads.
    AppSettings m_settings;
};

namespace {

// A reply entry is status:text. Status 1 leaves a menu open, 0 closes quietly, and 2 closes with
// the network-ended note. A code without an entry gets the ussd line and the session closes;
// ussd_reply.1 answers the menu reply "1".
const QByteArray kScenario = "[card]\nimsi = 699680123456789\n[sim]\npin_enabled = 0\n"
                             "[network]\nregistration = home\nussd = Your balance is 12.50.\n"
                             "ussd_reply.*123# = 1:1 Data packs 2 Voice packs\n"
                             "ussd_reply.1 = 0:1 GB ordered, 10.00 charged.\n"
                             "ussd_reply.*124# = 2:Thank you for your visit.\n"
                             "[operator 69968]\nlong = Kelmora Mobile\nstatus = current\nact = 2\n";

} // namespace

void tst_ussd::init()
{
    // A fresh default each test, so a language set by an earlier case does not carry over.
    m_settings = AppSettings();
    m_settings.LangID = LangEnglish;
    setAppSettings(&m_settings);
}

void tst_ussd::cleanup()
{
    // Clears the pointer to this test's settings once each test is done.
    setAppSettings(nullptr);
}

QStringList tst_ussd::lines(const UssdWindow& w)
{
    QStringList out;
    const auto* list = w.findChild<QListWidget*>(QStringLiteral("ussdConversation"));
    // Rows are read in display order, which is the order the conversation happened.
    for (int i = 0; i < list->count(); ++i)
        out.append(list->item(i)->text());
    return out;
}

void tst_ussd::send(UssdWindow& w, const QString& code)
{
    // The code is set as the box's text and then sent with the button, as a user would.
    w.findChild<QComboBox*>(QStringLiteral("ussdCode"))->setCurrentText(code);
    w.findChild<QPushButton*>(QStringLiteral("ussdSend"))->click();
}

void tst_ussd::conversationOnTheCard_data()
{
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<QStringList>("typed");        // sent one after another, each once the last is answered
    QTest::addColumn<QStringList>("conversation"); // what the window then shows
    QTest::addColumn<QString>("note");             // the line under the field at the end
    QTest::addColumn<bool>("sessionOpen");
    QTest::addColumn<QStringList>("remembered");
    // A new code is remembered ahead of the codes given at construction.
    QTest::newRow("balance") << QStringList() << QStringList{"*100#"}
                             << QStringList{"You: *100#", "Network: Your balance is 12.50."} << QString() << false
                             << QStringList{"*100#", "*101#"};
    // The "1" is an answer inside the open menu, so the remembered list stays {"*123#", "*101#"}.
    QTest::newRow("a menu asks, its answer is sent in place and not remembered")
        << QStringList() << QStringList{"*123#", "1"}
        << QStringList{"You: *123#", "Network: 1 Data packs 2 Voice packs", "You: 1",
                       "Network: 1 GB ordered, 10.00 charged."}
        << QString() << false << QStringList{"*123#", "*101#"};
    QTest::newRow("a menu left open") << QStringList() << QStringList{"*123#"}
                                      << QStringList{"You: *123#", "Network: 1 Data packs 2 Voice packs"}
                                      << QStringLiteral("The network asks for an answer: type it and press Send.")
                                      << true << QStringList{"*123#", "*101#"};
    QTest::newRow("the network ends the session")
        << QStringList() << QStringList{"*124#"} << QStringList{"You: *124#", "Network: Thank you for your visit."}
        << QStringLiteral("The network ended the session.") << false << QStringList{"*124#", "*101#"};
    // The expected text comes from the same devResultText table the window uses, in English.
    const QString timeout = devResultText(DEV_ERR_USSD_TIMEOUT, LangEnglish);
    QTest::newRow("network time-out") << QStringList{"ussd5"} << QStringList{"*100#"}
                                      << QStringList{"You: *100#", "No answer: " + timeout} << "No answer: " + timeout
                                      << false << QStringList{"*100#", "*101#"};
    const QString unsupported = devResultText(DEV_ERR_USSD_NOT_SUPPORTED, LangEnglish);
    QTest::newRow("not supported") << QStringList{"ussd4"} << QStringList{"*100#"}
                                   << QStringList{"You: *100#", "No answer: " + unsupported}
                                   << "No answer: " + unsupported << false << QStringList{"*100#", "*101#"};
}

void tst_ussd::conversationOnTheCard()
{
    QFETCH(QStringList, faults);
    QFETCH(QStringList, typed);
    E2eCard card;
    // The faults named by the row are passed to the simulator at start.
    QVERIFY(card.start(kScenario, faults));
    QStringList saved;
    // saved holds whatever list the callback last received, and it must match window.codes().
    UssdWindow window({QStringLiteral("*101#")}, [&saved](const QStringList& codes) { saved = codes; });
    window.show();
    for (const QString& code : typed) {
        send(window, code);
        // The window must be waiting right after the click, with the request in flight. Up to 20
        // seconds are allowed for the simulator's answer.
        QVERIFY(window.isWaiting());
        QTRY_VERIFY_WITH_TIMEOUT(!window.isWaiting(), 20000);
    }
    QTEST(lines(window), "conversation");
    QTEST(window.findChild<QLabel*>(QStringLiteral("ussdNote"))->text(), "note");
    QTEST(window.sessionOpen(), "sessionOpen");
    // The end button is enabled exactly when a session is open.
    QTEST(window.findChild<QPushButton*>(QStringLiteral("ussdEnd"))->isEnabled(), "sessionOpen");
    QTEST(saved, "remembered");
    QTEST(window.codes(), "remembered");
    if (window.sessionOpen()) {
        window.findChild<QPushButton*>(QStringLiteral("ussdEnd"))->click();
        QTRY_COMPARE(lines(window).constLast(), QStringLiteral("Session ended."));
        QVERIFY(!window.sessionOpen());
        // One +CUSD per typed code plus the one ending the session; for the open menu row that is
        // 1 + 1 = 2.
        QCOMPARE(card.sim().count(QStringLiteral("+CUSD")), typed.size() + 1); // the +CUSD=2
    }
}

void tst_ussd::malformedCodeIsRefusedBeforeTheCard()
{
    FakeCard card;
    // No remembered codes and no callback: only the refusal is under test.
    UssdWindow window({}, {});
    send(window, QStringLiteral("*100#abc"));
    QVERIFY(!window.isWaiting());
    QCOMPARE(window.findChild<QLabel*>(QStringLiteral("ussdNote"))->text(), langText(Lang::UssdBadCode));
    QVERIFY(lines(window).isEmpty());
    // The short wait gives any request that was posted anyway time to reach the card before it is
    // checked.
    QTest::qWait(50);
    // ussdRequests is read under the card's mutex.
    QMutexLocker lock(&card.mutex);
    QVERIFY(card.ussdRequests.isEmpty());
}

void tst_ussd::captionsInTheUsersLanguage_data()
{
    QTest::addColumn<int>("lang");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("end");
    QTest::newRow("English") << LangEnglish << "Service codes"
                             << "End session";
    QTest::newRow("Traditional Chinese") << LangTraditional << "服務代碼"
                                         << "結束會話";
    QTest::newRow("Simplified Chinese") << LangSimplified << "服务代码"
                                        << "结束会话";
}

void tst_ussd::captionsInTheUsersLanguage()
{
    QFETCH(int, lang);
    // Set before the window is built, so its captions start in the row's language.
    m_settings.LangID = lang;
    UssdWindow window({}, {});
    QTEST(window.windowTitle(), "title");
    QTEST(window.findChild<QPushButton*>(QStringLiteral("ussdEnd"))->text(), "end");
    QCOMPARE(window.findChild<QPushButton*>(QStringLiteral("ussdSend"))->text(), langText(Lang::Send, lang));
    // A language changed while the window is open applies at once.
    m_settings.LangID = LangEnglish;
    // LanguageChange after LangID is changed makes the open window reread its captions.
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(&window, &change);
    QCOMPARE(window.windowTitle(), QStringLiteral("Service codes"));
}

QTEST_MAIN(tst_ussd)
#include "tst_ussd.moc"
