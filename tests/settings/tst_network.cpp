/*
 * Drives the network settings page end to end against a card simulator. Each test starts an
 * E2eCard with a text scenario, builds a fresh network page, loads it with the per-test
 * AppSettings, and waits until the page is no longer busy before reading any widget. Widgets are
 * found by object name. Message boxes are answered in advance with MessageBox::setNextAnswer and
 * read back from MessageBox::answeredBoxes. The page works asynchronously, so a click that reaches
 * the card is followed by waitIdle. A check made right after a click, without waiting, proves what
 * the page did before or without the card.
 */
#include "AppSettings.h"
#include "E2eCard.h"
#include "LangTable.h"
#include "MessageBox.h"
#include "PageTestSupport.h"
#include "ProgramCardRelease.h"
#include "network.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTest>

namespace {

// Builds the card text most tests share: home registration and three operators, one marked
// current, one available and one forbidden. scanMs goes into the network section. A few hundred
// milliseconds lets a scan finish within the test, while the 60000 used by the cancel test keeps
// the card searching.
QByteArray scenario(int scanMs)
{
    return "[card]\nimsi = 699680123456789\n[network]\nregistration = home\nscan_ms = " + QByteArray::number(scanMs) +
           "\n[operator 69968]\nlong = Kelmora Mobile\nshort = Kelmora\nstatus = current\nact = 2\n"
           "[operator 69901]\nlong = Oriel Telecom\nshort = Oriel\nstatus = available\nact = 2\n"
           "[operator 69902]\nlong = Northwind\nshort = NWind\nstatus = forbidden\nact = 0\n";
}

} // namespace

// The network page against the card simulator: the scan with its forbidden network, a scan cancelled while
// the card searches, manual registration refused and accepted, the history, and back to automatic.
class tst_network : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void scanListsTheNetworksWithTheForbiddenOneMarked();
    void scanCanBeCancelledAndTheCardStaysUsable();
    void manualRegistrationRefusedAcceptedAndBackToAutomatic();
    void badNetworkIdsAreRefused_data();
    void badNetworkIdsAreRefused();
    void refusedRegistrationSaysWhy_data();
    void refusedRegistrationSaysWhy();

private:
    // Looks up a widget of type T by object name on the page built by open, so m_page must exist
    // before any call.
    template <typename T> T* child(const char* name) { return requiredChild<T>(m_page.get(), name); }
    // Starts the simulator before building the page, because load already reads the registration
    // state from the card. waitIdle lets that first reading finish before widgets are checked.
    void open(int scanMs)
    {
        QVERIFY(m_card->start(scenario(scanMs)));
        m_page = std::make_unique<network>();
        m_page->load(m_settings);
        waitIdle();
    }
    // Polls isBusy while the event loop runs, so the page's card replies can arrive. If the page
    // is still busy after ms (20 s by default), a failure is recorded for the calling test.
    void waitIdle(int ms = 20000)
    {
        QVERIFY(QTest::qWaitFor([this] { return !m_page->isBusy(); }, ms));
    }
    void click(const char* name) { clickIndicator(child<QAbstractButton>(name)); }
    // Returns the texts of the page's results model in row order. The same model holds the scan
    // results or, after lishiBtn, the history, so what comes back depends on the last button
    // clicked.
    QStringList rows()
    {
        QStringList texts;
        for (int i = 0; i < m_page->results()->rowCount(); ++i)
            texts << m_page->results()->item(i)->text();
        return texts;
    }
    QString lastBox() { return lastAnsweredBox(); }

    std::unique_ptr<E2eCard> m_card;
    AppSettings m_settings;
    std::unique_ptr<network> m_page;
};

// Resets everything a test reads: a new simulator, no boxes left over from an earlier test, and
// default settings in English registered globally with setAppSettings.
void tst_network::init()
{
    m_card = std::make_unique<E2eCard>();
    MessageBox::answeredBoxes().clear();
    m_settings = AppSettings{};
    m_settings.LangID = LangEnglish;
    setAppSettings(&m_settings);
}

void tst_network::cleanup()
{
    // The page is destroyed before the card it talks to, and the global settings pointer is
    // cleared so nothing keeps pointing at this test's settings.
    m_page.reset();
    m_card.reset();
    setAppSettings(nullptr);
}

void tst_network::scanListsTheNetworksWithTheForbiddenOneMarked()
{
    open(300);
    QCOMPARE(child<QLabel>("regStateLab")->text(), QStringLiteral("Registered on: Kelmora Mobile (automatic)"));
    // The checks right after the click run without waiting: the page must already be busy and show
    // the progress bar and cancel button, and the 300 ms scan keeps it busy long enough to see
    // that.
    click("serchBtn");
    QVERIFY(m_page->isBusy());
    QVERIFY(!child<QProgressBar>("scanProgress")->isHidden());
    QVERIFY(!child<QPushButton>("cancelBtn")->isHidden());
    waitIdle();
    // Each row holds the long name, the operator ID, the access technology and the status in
    // parentheses, in scenario order; the expected rows show act 2 as UMTS and act 0 as GSM.
    QCOMPARE(rows(), (QStringList{"Kelmora Mobile  69968  UMTS  (current)", "Oriel Telecom  69901  UMTS  (available)",
                                  "Northwind  69902  GSM  (forbidden)"}));
    // Row 2 is Northwind, the forbidden operator; it is drawn in red.
    QCOMPARE(m_page->results()->item(2)->foreground().color(), QColor(Qt::red));
    QVERIFY(child<QProgressBar>("scanProgress")->isHidden());
    QCOMPARE(child<QLabel>("scanNoteLab")->text(), QStringLiteral("3 networks found."));
    // The network the card is on goes into the history.
    click("lishiBtn");
    // Only the current network enters the history; the available and forbidden networks the scan
    // listed do not.
    QCOMPARE(rows(), QStringList{"69968 Kelmora Mobile"});
}

void tst_network::scanCanBeCancelledAndTheCardStaysUsable()
{
    // The 60 s scan cannot end on its own within this test, so only the cancel can bring the page
    // back to idle.
    open(60000);
    click("serchBtn");
    QTest::qWait(400); // the card is searching
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(child<QPushButton>("cancelBtn"), Qt::LeftButton);
    waitIdle(10000);
    // The cancel must take effect in under 5 s, far below the 60 s scan; on failure the elapsed
    // time is printed.
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(child<QLabel>("scanNoteLab")->text(), langText(Lang::NetScanCancelled, LangEnglish));
    // A cancelled scan leaves the result list empty.
    QCOMPARE(rows(), QStringList{});
    // The next command gets its own answer, not the aborted search's.
    m_page->load(m_settings);
    waitIdle();
    QCOMPARE(child<QLabel>("regStateLab")->text(), QStringLiteral("Registered on: Kelmora Mobile (automatic)"));
}

void tst_network::manualRegistrationRefusedAcceptedAndBackToAutomatic()
{
    open(200);
    click("serchBtn");
    waitIdle();
    // Choosing the forbidden network fills its ID for a registration by hand.
    auto* list = child<QListView>("serviceList");
    // Emits the view's clicked signal with the index of row 2, the forbidden Northwind, as a
    // user's click would. This is what fills the network ID and selects manual registration.
    list->clicked(m_page->results()->index(2, 0));
    QCOMPARE(child<QLineEdit>("netIDTxt")->text(), QStringLiteral("69902"));
    QVERIFY(child<QRadioButton>("handRAD")->isChecked());
    // The answer is queued before the click because the result box opens during the registration
    // and takes its answer from that queue.
    MessageBox::setNextAnswer(QMessageBox::Ok);
    click("regBtn");
    waitIdle();
    // A recorded box is its title and text joined by a bar. A refusal appends the reason from the
    // language table after a line break.
    QCOMPARE(lastBox(), "Network settings|The setting failed.\n" + langText(Lang::NetRegForbidden, LangEnglish));

    // Row 1 is Oriel Telecom, which is available, so the same steps now succeed and the state
    // label shows manual registration.
    list->clicked(m_page->results()->index(1, 0));
    MessageBox::setNextAnswer(QMessageBox::Ok);
    click("regBtn");
    waitIdle();
    QCOMPARE(lastBox(), QStringLiteral("Network settings|The setting has been applied."));
    QCOMPARE(child<QLabel>("regStateLab")->text(), QStringLiteral("Registered on: Oriel Telecom (manual)"));
    click("lishiBtn");
    // The history lists the newest registration first.
    QCOMPARE(rows(), (QStringList{"69901 Oriel Telecom", "69968 Kelmora Mobile"}));

    click("autoRAD");
    // Choosing automatic disables the ID field; registering then brings the card back to the
    // current network.
    QVERIFY(!child<QLineEdit>("netIDTxt")->isEnabled());
    MessageBox::setNextAnswer(QMessageBox::Ok);
    click("regBtn");
    waitIdle();
    QCOMPARE(lastBox(), QStringLiteral("Network settings|The setting has been applied."));
    QCOMPARE(child<QLabel>("regStateLab")->text(), QStringLiteral("Registered on: Kelmora Mobile (automatic)"));
    // Three boxes in all (refused, applied, back to automatic), so no other box opened during the
    // test.
    QCOMPARE(MessageBox::answeredBoxes().size(), 3);
}

// Each row gives an ID typed for manual registration and the one box expected. An empty ID has its
// own message, while letters and a four-digit ID share the format message.
void tst_network::badNetworkIdsAreRefused_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("box");
    QTest::newRow("empty") << ""
                           << "Network settings|Enter a network ID.";
    QTest::newRow("letters") << "abc"
                             << "Network settings|" + langText(Lang::NetIdFormat, LangEnglish);
    QTest::newRow("too short") << "6996"
                               << "Network settings|" + langText(Lang::NetIdFormat, LangEnglish);
}

void tst_network::badNetworkIdsAreRefused()
{
    QFETCH(QString, id);
    QFETCH(QString, box);
    open(200);
    click("handRAD");
    child<QLineEdit>("netIDTxt")->setText(id);
    child<QLineEdit>("pindianTxt")
        ->setText(QTest::currentDataTag() == QByteArray("frequency not a number") ? "x1" : "");
    MessageBox::setNextAnswer(QMessageBox::Ok);
    click("regBtn");
    QVERIFY(!m_page->isBusy()); // nothing went to the card
    // Exactly one box is recorded: the ID check stopped the registration, and nothing else
    // followed.
    QCOMPARE(MessageBox::answeredBoxes(), QStringList{box});
}

// A refused registration says why, in the user's language: a forbidden network, no network to register on,
// a card that does not answer.
void tst_network::refusedRegistrationSaysWhy_data()
{
    QTest::addColumn<QByteArray>("card");
    QTest::addColumn<QString>("id"); // empty: automatic registration
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("lang");
    QTest::addColumn<int>("reason"); // a Lang entry
    // A card with only the forbidden operator in range, so automatic registration finds no network
    // it may register on.
    const QByteArray onlyForbidden = "[card]\nimsi = 699680123456789\n[operator 69902]\nlong = Northwind\n"
                                     "short = NWind\nstatus = forbidden\nact = 0\n";
    QTest::newRow("forbidden network") << scenario(200) << "69902"
                                       << "" << LangEnglish << int(Lang::NetRegForbidden);
    QTest::newRow("forbidden network, in Simplified Chinese") << scenario(200) << "69902"
                                                              << "" << LangSimplified << int(Lang::NetRegForbidden);
    QTest::newRow("automatic with only a forbidden network around: no service")
        << onlyForbidden << ""
        << "" << LangTraditional << int(Lang::NetRegNoService);
    // The noreply fault is steered into the simulator only after the page has loaded, so loading
    // still works and only the registration goes unanswered.
    QTest::newRow("the card does not answer: time-out") << scenario(200) << "69901"
                                                        << "noreply" << LangEnglish << int(Lang::NetRegTimeout);
}

void tst_network::refusedRegistrationSaysWhy()
{
    QFETCH(QByteArray, card);
    QFETCH(QString, id);
    QFETCH(QString, fault);
    QFETCH(int, lang);
    QFETCH(int, reason);
    // The row's language is set before load, so the page and its box use it from the start.
    m_settings.LangID = lang;
    // Builds the page as open does, but from the row's card text instead of scenario.
    QVERIFY(m_card->start(card));
    m_page = std::make_unique<network>();
    m_page->load(m_settings);
    waitIdle();
    if (!id.isEmpty()) {
        click("handRAD");
        child<QLineEdit>("netIDTxt")->setText(id);
    }
    if (!fault.isEmpty()) {
        // Set only for the row with a fault, and unset once the page is idle again, so the value
        // cannot reach later rows or tests.
        qputenv("CARDSUITE_DEADLINE_SCALE", "0.01");
        QVERIFY(m_card->sim().steer("fault " + fault));
    }
    MessageBox::setNextAnswer(QMessageBox::Ok);
    click("regBtn");
    waitIdle();
    qunsetenv("CARDSUITE_DEADLINE_SCALE");
    // The expected box is built from the title, a bar, the generic failure line, a line break and
    // the row's reason, all looked up in the row's language.
    QCOMPARE(lastBox(), langText(Lang::NetworkSettingsTitle, lang) + u'|' + langText(Lang::SettingFailed, lang) +
                            u'\n' + langText(static_cast<Lang>(reason), lang));
}

QTEST_MAIN(tst_network)
#include "tst_network.moc"
