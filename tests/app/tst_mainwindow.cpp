/*
 * Drives the main window through its public calls, its signals and simulated clicks. It checks the
 * frame layout, language, maximise and tray behaviour, views built on demand, connection status,
 * card presence, SIM code prompts, new-message handling, USSD and the start options. A FakeCard
 * stands in for the device where card traffic matters. In other tests, replacing
 * `cardPresence()->prober` sets the card state directly. connectionFlag() is a shared atomic that
 * both the tests and the window read. init and cleanup reset it and the tray-host override around
 * each test, so that no state carries over. MessageBox answers must be queued before the action
 * that raises a box, and `answeredBoxes` then records each box as "title|text".
 */
#include "AppSettings.h"
#include "CardPresence.h"
#include "CardThread.h"
#include "ConnectionFlag.h"
#include "DeviceMonitor.h"
#include "FakeCard.h"
#include "FramedWindow.h"
#include "HelpWindow.h"
#include "LangTable.h"
#include "LinkLabel.h"
#include "MessageBox.h"
#include "Picture.h"
#include "PinPrompt.h"
#include "TrafficMonitor.h"
#include "UssdWindow.h"
#include "connectedState.h"
#include "connectingDlg.h"
#include "d_label.h"
#include "d_mainWindow.h"
#include "d_phone.h"
#include "d_setINI.h"
#include "d_settingWin.h"
#include "d_thread.h"
#include "smsManage.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>

class tst_mainwindow : public QObject
{
    Q_OBJECT
private slots:
    void ussdLinkOpensTheServiceCodeWindow();
    void networkUssdOpensTheServiceCodeWindow();
    void noCardNoticeFollowsTheCard();
    void cardStatusInTheFrame_data();
    void cardStatusInTheFrame();
    void simulatedCardIsNamed();
    void droppedLinkClearsTheFlag();
    void linkDownAnnouncementClearsTheFlag();
    void initTestCase();
    void init();
    void cleanup();

    void frameLayout_data();
    void frameLayout();
    void frameTextsFollowTheLanguage();
    void languageChangesWhileTheWindowsStand();
    void settingsPageSaveIsWritten();
    void storedPinIsRemovedAtStart();
    void maximiseIsSharedWithTheChildren();
    void childButtonsActOnTheMainWindow();
    void trayToggle();
    void trayMenu();
    void childrenShowTheConnectionState_data();
    void footerStaysPutAcrossViews();
    void viewsAreBuiltWhenNeeded();
    void childrenShowTheConnectionState();
    void broughtUpChildGoesOnTop();
    void statusFollowsTheConnectionFlag();
    void deviceChangesChangeNothing();
    void connectButtonOpensTheDialDialog();
    void connectIsOfferedOnlyToACardThatAnswers_data();
    void connectIsOfferedOnlyToACardThatAnswers();
    void cardGoneWhileConnectedIsSaid();
    void lockedSimAsksForItsCode();
    void blockedSimAsksForThePuk();
    void trayTooltipFollowsTheTraffic();
    void dialDialogForm();
    void newMessageCheck_data();
    void newMessageCheck();
    void smsSafetyNetRunsOnceAMinute();
    void idleWindowHasNoShortTimers();
    void savedNumberOpensThePhoneBookAddPanel();
    void refusedStoreKeepsMessagesOnTheCard();
    void noTrayHostIsQuiet();
    void exitClosesTheWindow();
    void dragMovesTheWindow();
    void startsMinimisedWhenAsked_data();
    void startsMinimisedWhenAsked();

private:
    // Recreated in init, so each test starts in an empty current directory that holds only the
    // settings written there.
    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {

// Only the state is set. Every other field keeps its default, which is all that the probers in
// these tests need to report.
CardStatus statusOf(CardStatus::State state)
{
    CardStatus status;
    status.state = state;
    return status;
}

// Settings must exist before the window is built. A failed QVERIFY returns only from this helper,
// but the failure is still recorded for the test.
void writeSettings(int langId)
{
    d_setINI store(QStringLiteral("AppSetting.ini"));
    store.writeDefaults(QDate::currentDate());
    store.writeValue(QStringLiteral("General"), QStringLiteral("LangID"), QString::number(langId));
    QVERIFY(store.sync());
    writeDefaultProfile(QStringLiteral("Profile.ini"));
}

// Searches only direct children. Frame widgets must therefore sit directly under the given parent,
// and a widget of the same name deeper in a child view is not matched.
template <typename T> T* child(QObject* parent, const char* name)
{
    return parent->findChild<T*>(QLatin1String(name), Qt::FindDirectChildrenOnly);
}

// Clicks at (5, 5), inside the widget's top-left area. A null widget fails the check and no click
// is made.
void click(QWidget* w)
{
    QVERIFY(w);
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, 5));
}

// A large button's view; the statistics are reached through the help window the help button opens.
void openThrough(d_mainWindow& window, const QString& button)
{
    click(window.findChild<QWidget*>(button));
    if (window.helpWindow() && window.helpWindow()->isVisible())
        window.helpWindow()->findChild<QPushButton*>(QStringLiteral("statisticsBtn"))->click();
}

} // namespace

// Called in initTestCase, failOnWarning holds for every test function, so any warning that
// mentions connectSlotsByName fails the test.
void tst_mainwindow::initTestCase()
{
    // Slots bound by name fail silently when a form widget is renamed; here that fails the test.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("connectSlotsByName")));
}

// Writes English settings so the texts compared below are English. It also clears the connection
// flag and reports a tray host as present, so the tray tests do not depend on the platform.
void tst_mainwindow::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir::setCurrent(m_dir->path()));
    writeSettings(LangEnglish);
    connectionFlag() = false;
    d_label::setMaximiseToggle(true);
    setTrayHostAvailableForTest(1);
}

// -1 gives the tray question back to the platform, as noTrayHostIsQuiet relies on.
void tst_mainwindow::cleanup()
{
    connectionFlag() = false;
    setTrayHostAvailableForTest(-1);
}

void tst_mainwindow::frameLayout_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QPoint>("normal");
    // Maximised position: x is W - right when right > 0, else left; y is H - bottom when bottom > 0, else top.
    QTest::addColumn<QPoint>("leftTop");
    QTest::addColumn<QPoint>("rightBottom");
    // Example for the maximise button: rightBottom is (70, 0), so when maximised x = W − 70 and y
    // stays at the top value 10.
    QTest::newRow("minimise") << "minLabel" << QPoint(670, 10) << QPoint(0, 10) << QPoint(100, 0);
    QTest::newRow("maximise") << "maxLabel" << QPoint(700, 10) << QPoint(0, 10) << QPoint(70, 0);
    QTest::newRow("close") << "closeLabel" << QPoint(730, 10) << QPoint(0, 10) << QPoint(40, 0);
    QTest::newRow("connect") << "connectButton" << QPoint(530, 150) << QPoint(0, 230) << QPoint(200, 0);
    QTest::newRow("messages") << "messageButton" << QPoint(480, 200) << QPoint(0, 290) << QPoint(250, 0);
    QTest::newRow("phone book") << "phoneButton" << QPoint(450, 260) << QPoint(0, 360) << QPoint(300, 0);
    QTest::newRow("settings") << "settingButton" << QPoint(490, 310) << QPoint(0, 430) << QPoint(250, 0);
    QTest::newRow("statistics") << "helpButton" << QPoint(530, 360) << QPoint(0, 490) << QPoint(200, 0);
    QTest::newRow("exit") << "exitButton" << QPoint(570, 410) << QPoint(0, 550) << QPoint(150, 0);
    QTest::newRow("signal icon") << "signalIcon" << QPoint(223, 23) << QPoint(223, 10) << QPoint(0, 0);
    QTest::newRow("no-card notice") << "noCardNotice" << QPoint(50, 440) << QPoint(50, 0) << QPoint(0, 75);
    QTest::newRow("status icon") << "statusIcon" << QPoint(665, 465) << QPoint(0, 0) << QPoint(115, 60);
    QTest::newRow("status text") << "statusText" << QPoint(660, 490) << QPoint(0, 0) << QPoint(120, 35);
    QTest::newRow("web link") << "webLink" << QPoint(37, 474) << QPoint(37, 0) << QPoint(0, 45);
    QTest::newRow("service numbers") << "serviceNumbers" << QPoint(215, 474) << QPoint(215, 0) << QPoint(0, 45);
}

void tst_mainwindow::frameLayout()
{
    QFETCH(QString, item);
    QFETCH(QPoint, normal);
    QFETCH(QPoint, leftTop);
    QFETCH(QPoint, rightBottom);
    d_mainWindow window;
    window.show();
    auto* widget = window.findChild<QWidget*>(item, Qt::FindDirectChildrenOnly);
    QVERIFY(widget);
    QCOMPARE(widget->pos(), normal);

    window.setWinstat(true);
    // Maximised, the window fills the primary screen's available geometry and is placed at (0, 0).
    QCOMPARE(window.size(), QGuiApplication::primaryScreen()->availableGeometry().size());
    QCOMPARE(window.pos(), QPoint(0, 0));
    const int w = window.width();
    const int h = window.height();
    QCOMPARE(widget->pos(), QPoint(rightBottom.x() ? w - rightBottom.x() : leftTop.x(),
                                   rightBottom.y() ? h - rightBottom.y() : leftTop.y()));

    // Restoring puts each widget back where it was and returns the window to 800×534 at (200,
    // 100).
    window.setWinstat(false);
    QCOMPARE(widget->pos(), normal);
    QCOMPARE(window.size(), QSize(800, 534));
    QCOMPARE(window.pos(), QPoint(200, 100));
}

void tst_mainwindow::frameTextsFollowTheLanguage()
{
    {
        // Scoped so that the English window is destroyed before the settings are rewritten, and
        // the second window reads Simplified at construction.
        d_mainWindow english;
        QCOMPARE(child<d_label>(&english, "connectButton")->caption()->text(), QStringLiteral("Connect"));
        QCOMPARE(child<d_label>(&english, "exitButton")->caption()->text(), QStringLiteral("Exit"));
        QCOMPARE(child<QLabel>(&english, "statusText")->text(), QStringLiteral("Disconnected"));
        QCOMPARE(child<QLabel>(&english, "noCardNotice")->text(),
                 QStringLiteral("No data card found. Please insert the data card."));
        QCOMPARE(child<LinkLabel>(&english, "webLink")->text(), QStringLiteral("Online hall"));
        // The link takes its target from operatorInfo and opens in an external browser rather than
        // inside the program.
        QCOMPARE(child<LinkLabel>(&english, "webLink")->target(), QLatin1String(operatorInfo().webAddress));
        QVERIFY(child<LinkLabel>(&english, "webLink")->opensExternally());
        QCOMPARE(english.settingWindow()->titleLabel()->text(), QStringLiteral("Settings"));
    }
    writeSettings(LangSimplified);
    d_mainWindow chinese;
    QCOMPARE(child<d_label>(&chinese, "connectButton")->caption()->text(), QStringLiteral("网络连接"));
    QCOMPARE(child<QLabel>(&chinese, "statusText")->text(), QStringLiteral("网络已断开"));
    QCOMPARE(chinese.phoneWindow()->titleLabel()->text(), QStringLiteral("电话簿"));
}

// The general settings page changes the language while the windows stand: a language change sets their
// texts again.
void tst_mainwindow::languageChangesWhileTheWindowsStand()
{
    d_mainWindow window;
    QCOMPARE(child<d_label>(&window, "connectButton")->caption()->text(), QStringLiteral("Connect"));
    // The setting is changed in memory and a LanguageChange event is sent to the window, so the
    // window's texts are reset without any settings page being used.
    appSettings()->LangID = LangSimplified;
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(&window, &change);
    QCOMPARE(child<d_label>(&window, "connectButton")->caption()->text(), QStringLiteral("网络连接"));
    QCOMPARE(child<QLabel>(&window, "statusText")->text(), QStringLiteral("网络已断开"));
    QCOMPARE(child<QLabel>(&window, "noCardNotice")->text(),
             langText(Lang::NoDataFoundCardPleaseInsertTheDataCard, LangSimplified));
    QCOMPARE(window.phoneWindow()->titleLabel()->text(), QStringLiteral("电话簿"));
    QCOMPARE(child<QLabel>(&window, "webLink")->text(), langText(Lang::WebHall, LangSimplified));
    QCOMPARE(child<QLabel>(&window, "ussdLink")->text(), langText(Lang::UssdLink, LangSimplified));
}

// A settings page's save reaches AppSetting.ini through the settings window and the main window.
void tst_mainwindow::settingsPageSaveIsWritten()
{
    d_mainWindow window;
    // Loads the page's controls from the settings before the box is ticked, so the save writes
    // this state.
    window.settingWindow()->d_resh();
    auto* minStart = window.settingWindow()->findChild<QCheckBox*>(QStringLiteral("MinStartCHK"));
    QVERIFY(minStart);
    minStart->setChecked(true);
    MessageBox::setNextAnswer(QMessageBox::Ok);
    // The answer queued above is for the box that the save raises.
    QTest::mouseClick(window.settingWindow()->findChild<QPushButton*>(QStringLiteral("GenealSaveBtn")), Qt::LeftButton);
    // The file must hold the value stored for a ticked box right after the click, with no restart.
    QCOMPARE(d_setINI(QStringLiteral("AppSetting.ini")).readValue("General", "MinStart"), QStringLiteral("2"));
}

// Earlier versions wrote the SIM's PIN into AppSetting.ini; the start takes it out of the file, whatever
// the case of its key, and the PIN page opens with an empty field.
void tst_mainwindow::storedPinIsRemovedAtStart()
{
    {
        // The PIN is written under two spellings of its key, with a separate PinID, so the start
        // must find the key whatever its case.
        d_setINI store(QStringLiteral("AppSetting.ini"));
        store.writeValue(QStringLiteral("PIN"), QStringLiteral("PinTxt"), QStringLiteral("4711"));
        store.writeValue(QStringLiteral("PIN"), QStringLiteral("pintxt"), QStringLiteral("4711"));
        store.writeValue(QStringLiteral("PIN"), QStringLiteral("PinID"), QStringLiteral("2"));
        QVERIFY(store.sync());
    }
    d_mainWindow window;
    QFile file(QStringLiteral("AppSetting.ini"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY(!text.contains("4711"));
    // Lower-casing the whole file catches any remaining spelling of the key. PinID is not a PIN
    // and must stay.
    QVERIFY(!text.toLower().contains("pintxt"));
    QCOMPARE(d_setINI(QStringLiteral("AppSetting.ini")).readValue("PIN", "PinID"), QStringLiteral("2"));
}

void tst_mainwindow::maximiseIsSharedWithTheChildren()
{
    d_mainWindow window;
    window.show();
    click(child<QWidget>(&window, "maxLabel"));
    QVERIFY(window.isMaximised());
    // Maximised, the window must no longer have its normal 800×534 size.
    const QSize full = window.size();
    QVERIFY(full != QSize(800, 534));

    // A child brought up while maximised comes up maximised too.
    window.showSetDlg();
    // A child opened while the window is maximised takes the maximised state and the same size.
    QVERIFY(window.settingWindow()->isMaximised());
    QCOMPARE(window.settingWindow()->size(), full);

    // The next maximise click, in the child, restores both.
    click(window.settingWindow()->maximiseLabel());
    // One click in the child restores both windows, and the main window returns to its normal
    // place.
    QVERIFY(!window.isMaximised());
    QVERIFY(!window.settingWindow()->isMaximised());
    QCOMPARE(window.size(), QSize(800, 534));
    QCOMPARE(window.settingWindow()->size(), QSize(800, 534));
    QCOMPARE(window.pos(), QPoint(200, 100));

    // And the next one, in yet another window, maximises again.
    window.showPhoneDlg();
    // The maximise state is shared, so a click in a third window maximises both again.
    click(window.phoneWindow()->maximiseLabel());
    QVERIFY(window.isMaximised());
    QVERIFY(window.phoneWindow()->isMaximised());
}

void tst_mainwindow::childButtonsActOnTheMainWindow()
{
    d_mainWindow window;
    window.show();
    window.showSmsDlg();
    // The child's minimise and close labels act on the main window, not only on the child.
    click(window.messageWindow()->minimiseLabel());
    QVERIFY(window.windowState() & Qt::WindowMinimized);

    window.showOrHideWin(); // brings the window back
    QVERIFY(!(window.windowState() & Qt::WindowMinimized));
    QVERIFY(window.isVisible());
    click(window.messageWindow()->closeLabel());
    QVERIFY(!window.isVisible());
    // Closing hides the window to the tray, so the tray icon must exist.
    QVERIFY(window.trayIcon());
}

void tst_mainwindow::trayToggle()
{
    d_mainWindow window;
    window.show();
    // "Main Window" acts on its first use: a window in view goes to the tray, and comes back.
    window.showOrHideWin();
    QVERIFY(!window.isVisible());
    window.showOrHideWin();
    QVERIFY(window.isVisible());

    // Hidden through the close button, or minimised: the next "Main Window" brings it back at once.
    click(child<QWidget>(&window, "closeLabel"));
    QVERIFY(!window.isVisible());
    window.showOrHideWin();
    QVERIFY(window.isVisible());
    // A minimised window is shown again by one toggle and is no longer minimised.
    window.showMinimized();
    window.showOrHideWin();
    QVERIFY(window.isVisible() && !(window.windowState() & Qt::WindowMinimized));

    // A click on the tray icon does the same; the context-menu press leaves it to the menu.
    emit window.trayIcon()->activated(QSystemTrayIcon::Trigger);
    QVERIFY(!window.isVisible());
    emit window.trayIcon()->activated(QSystemTrayIcon::Context);
    QVERIFY(!window.isVisible());
    emit window.trayIcon()->activated(QSystemTrayIcon::Trigger);
    QVERIFY(window.isVisible());
}

void tst_mainwindow::trayMenu()
{
    d_mainWindow window;
    QMenu* menu = window.trayIcon()->contextMenu();
    QVERIFY(menu);
    const QList<QAction*> actions = menu->actions();
    // Five entries in a fixed order, with a separator before Exit. The indexes below rely on that
    // order.
    QCOMPARE(actions.size(), 5);
    QCOMPARE(actions[0]->text(), QStringLiteral("Main Window"));
    QCOMPARE(actions[1]->text(), QStringLiteral("Traffic statistics"));
    QCOMPARE(actions[2]->text(), QStringLiteral("Balance and service codes"));
    QVERIFY(actions[3]->isSeparator());
    QCOMPARE(actions[4]->text(), QStringLiteral("Exit"));

    // "Speed Flow" while the window sits in the tray brings the window up with the statistics.
    QVERIFY(!window.isVisible());
    // The window is hidden here, so this entry must show both the window and the statistics view
    // at page 4.
    actions[1]->trigger();
    QVERIFY(window.isVisible());
    QVERIFY(window.statisticsWindow()->isVisible());
    QCOMPARE(window.pageIndex(), 4);
    actions[0]->trigger(); // the first "Main Window" hides it
    QVERIFY(!window.isVisible());
    actions[0]->trigger();
    QVERIFY(window.isVisible());
    actions[2]->trigger();
    QVERIFY(window.ussdWindow() && window.ussdWindow()->isVisible());
    // Exit ends with the window hidden.
    actions[4]->trigger();
    QVERIFY(!window.isVisible());
}

// Each row gives the button that opens a view, the view's object name, and the page index that
// view sets.
void tst_mainwindow::childrenShowTheConnectionState_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("childName");
    QTest::addColumn<int>("page");
    QTest::newRow("settings") << "settingButton"
                              << "d_settingWin" << 1;
    QTest::newRow("messages") << "messageButton"
                              << "smsManage" << 2;
    QTest::newRow("phone book") << "phoneButton"
                                << "d_phone" << 3;
    QTest::newRow("statistics") << "helpButton"
                                << "connectedState" << 4;
}

void tst_mainwindow::footerStaysPutAcrossViews()
{
    d_mainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Maps the label's top-left corner into the window's coordinates. The search is recursive,
    // unlike child(), because the labels sit inside each view.
    const auto place = [&window](QWidget* host, const char* name) {
        auto* label = host->findChild<QLabel*>(QLatin1String(name));
        return label ? QRect(label->mapTo(&window, QPoint(0, 0)), label->size()) : QRect();
    };
    for (QWidget* view : {static_cast<QWidget*>(window.messageWindow()), static_cast<QWidget*>(window.phoneWindow()),
                          static_cast<QWidget*>(window.settingWindow())}) {
        for (const char* name : {"webLink", "serviceNumbers", "statusText", "networkLabel", "signalIcon"}) {
            // Each view's footer labels must cover exactly the rectangles of the main window's own
            // labels.
            QCOMPARE(place(view, name), place(&window, name));
        }
    }
}

void tst_mainwindow::viewsAreBuiltWhenNeeded()
{
    d_mainWindow window;
    // Nothing but the main window before the first paint; then the traffic accounting, which counts from the
    // start, but no view: the statistics window too is built when it is opened, and shows the accounting's figures.
    QVERIFY(window.findChildren<FramedWindow*>().isEmpty());
    QVERIFY(!window.findChild<connectingDlg*>());
    QVERIFY(!window.findChild<TrafficMonitor*>());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The monitor appears after the first paint, so it is awaited. Views stay unbuilt until one is
    // opened.
    QTRY_VERIFY(window.findChild<TrafficMonitor*>());
    QVERIFY(window.findChildren<FramedWindow*>().isEmpty());
    window.showHelp();
    // Opening the statistics builds exactly one framed window, and it shows the main window's
    // monitor rather than a monitor of its own.
    QCOMPARE(window.findChildren<FramedWindow*>().size(), 1);
    QCOMPARE(window.statisticsWindow()->monitor(), window.trafficMonitor());
}

void tst_mainwindow::childrenShowTheConnectionState()
{
    QFETCH(QString, button);
    QFETCH(QString, childName);
    QFETCH(int, page);
    d_mainWindow window;
    window.show();
    // Built on first use, and then kept.
    QVERIFY(!window.findChild<FramedWindow*>(childName));
    QCOMPARE(window.pageIndex(), 0);
    openThrough(window, button);
    auto* view = window.findChild<FramedWindow*>(childName);
    QVERIFY(view);
    QVERIFY(view->isVisible());
    view->hide();

    // A stale status is planted while the view is hidden. The reopening below must replace it,
    // which proves that the status is set on every opening and not only when the view is built.
    view->setStatusText(QStringLiteral("stale"));
    openThrough(window, button);
    // Reopening returns the same object, so the view was kept and not rebuilt.
    QCOMPARE(window.findChild<FramedWindow*>(childName), view);
    QVERIFY(view->isVisible());
    QCOMPARE(view->pos(), QPoint(0, 0));
    QCOMPARE(view->statusText(), QStringLiteral("Disconnected"));
    QCOMPARE(window.pageIndex(), page);

    click(view->backLabel());
    QVERIFY(!view->isVisible());
    // With the flag set, the next opening must show "Connected".
    connectionFlag() = true;
    openThrough(window, button);
    QCOMPARE(view->statusText(), QStringLiteral("Connected"));
}

void tst_mainwindow::broughtUpChildGoesOnTop()
{
    d_mainWindow window;
    window.show();
    window.showPhoneDlg();
    window.showHelp(); // the tray's "Speed Flow" while the phone book is up
    // (400, 300) lies inside the 800×534 window. The widget under that point must be the
    // statistics window or one of its children, which shows the statistics window was raised above
    // the phone book.
    QWidget* top = window.childAt(400, 300);
    QVERIFY(top);
    QVERIFY(top == window.statisticsWindow() || window.statisticsWindow()->isAncestorOf(top));
}

void tst_mainwindow::statusFollowsTheConnectionFlag()
{
    d_mainWindow window;
    window.show();
    window.showSmsDlg();
    auto* status = child<QLabel>(&window, "statusText");
    QCOMPARE(status->text(), QStringLiteral("Disconnected"));

    connectionFlag() = true;
    // The test sets only the flag and sends no event, so the status label must follow it within a
    // second.
    QTRY_COMPARE_WITH_TIMEOUT(status->text(), QStringLiteral("Connected"), 1000);
    QCOMPARE(window.messageWindow()->statusText(), QStringLiteral("Connected"));

    // After a hang-up the windows must not go on claiming a connection.
    connectionFlag() = false;
    QTRY_COMPARE_WITH_TIMEOUT(status->text(), QStringLiteral("Disconnected"), 1000);
    QCOMPARE(window.messageWindow()->statusText(), QStringLiteral("Disconnected"));
}

// A device appearing or vanishing changes nothing the user sees: not the geometry, not the visible
// view or page, not the status, and not the flag.
void tst_mainwindow::deviceChangesChangeNothing()
{
    d_mainWindow window;
    window.show();
    window.showPhoneDlg();
    const QRect geometry = window.geometry();
    const QString status = child<QLabel>(&window, "statusText")->text();

    DeviceMonitor* monitor = window.deviceMonitor();
    QVERIFY(monitor);
    emit monitor->deviceChanged(QStringLiteral("add"), QStringLiteral("/dev/ttyUSB2"));
    emit monitor->deviceChanged(QStringLiteral("remove"), QStringLiteral("/dev/ttyUSB2"));
    QCoreApplication::processEvents();

    QCOMPARE(window.geometry(), geometry);
    QVERIFY(window.isVisible());
    QVERIFY(window.phoneWindow()->isVisible());
    QVERIFY(!window.messageWindow()->isVisible());
    // 3 is the phone book's page index, as the childrenShowTheConnectionState data gives it.
    QCOMPARE(window.pageIndex(), 3);
    QCOMPARE(child<QLabel>(&window, "statusText")->text(), status);
    QCOMPARE(connectionFlag().load(), false);
}

void tst_mainwindow::connectButtonOpensTheDialDialog()
{
    d_mainWindow window;
    // Replacing the prober makes the refresh report a ready card. The result arrives later, so it
    // is awaited.
    window.cardPresence()->prober = [](const CardStatus&, bool) { return statusOf(CardStatus::State::Ready); };
    window.cardPresence()->refresh();
    QTRY_VERIFY(window.cardPresence()->status().state == CardStatus::State::Ready);
    window.show();
    QVERIFY(!window.dialDialog()->isVisible());
    click(child<QWidget>(&window, "connectButton"));
    QVERIFY(window.dialDialog()->isVisible());
    // Clicking Connect only opens the dial dialog and does not set the flag.
    QCOMPARE(connectionFlag().load(), false);

    window.dialDialog()->close();
    connectionFlag() = true;
    click(child<QWidget>(&window, "connectButton"));
    QVERIFY(window.dialDialog()->isVisible());
    // With a link already up, Connect still opens the dialog and the flag stays set.
    QCOMPARE(connectionFlag().load(), true);
}

void tst_mainwindow::dialDialogForm()
{
    d_mainWindow window;
    connectingDlg* dialog = window.dialDialog();
    QVERIFY(dialog->findChild<QLabel*>(QStringLiteral("label")));
    QVERIFY(!dialog->findChild<QLabel*>(QStringLiteral("label"))->pixmap().isNull());
    QVERIFY(dialog->findChild<QLabel*>(QStringLiteral("lbShow")));
    auto* redial = dialog->findChild<QPushButton*>(QStringLiteral("pbRedial"));
    auto* cancel = dialog->findChild<QPushButton*>(QStringLiteral("pbCannel"));
    QVERIFY(redial);
    QVERIFY(cancel);
    QCOMPARE(redial->text(), QStringLiteral("Redial"));
    QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
    dialog->show();
    cancel->click();
    QVERIFY(!dialog->isVisible());
    // Redial on the hidden dialog must bring the dialog up again.
    redial->click();
    QVERIFY(dialog->isVisible());
}

void tst_mainwindow::newMessageCheck_data()
{
    // Columns: the card's read result, the number of arrival announcements, the SaveCard setting,
    // the notices expected, the messages stored locally, and the messages left on the card.
    QTest::addColumn<int>("readResult");
    QTest::addColumn<int>("notes");
    QTest::addColumn<int>("saveCard");
    QTest::addColumn<int>("notices");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("leftOnCard");
    QTest::newRow("an arrival is stored, announced once and leaves the SIM") << 0 << 1 << 0 << 1 << 1 << 0;
    QTest::newRow("saved on the SIM: announced once, stays there") << 0 << 1 << 1 << 1 << 0 << 1;
    // Two announcements of one message still give a single read and a single notice, so a repeated
    // announcement is not read again.
    QTest::newRow("two announcements of one message: one notice") << 0 << 2 << 0 << 1 << 1 << 0;
    QTest::newRow("no announcement: the card is not read") << 0 << 0 << 0 << 0 << 0 << 1;
    QTest::newRow("a failed read stays quiet") << -1 << 1 << 0 << 0 << 0 << 1;
}

// The card's messages are looked at once when it becomes ready; later, the check reads them only when the
// card announced one (+CMTI), stores the new ones and announces each arrival once.
void tst_mainwindow::newMessageCheck()
{
    QFETCH(int, readResult);
    QFETCH(int, notes);
    QFETCH(int, saveCard);
    QFETCH(int, notices);
    QFETCH(int, stored);
    QFETCH(int, leftOnCard);
    FakeCard card;
    d_mainWindow window;
    window.show(); // the card is asked once the window is painted
    // Set after show(), so the setting read during construction does not matter; the check reads
    // it when it runs.
    appSettings()->SaveCard = saveCard;
    // Each round queues a no-op on the card thread and waits for it to report. Since card commands
    // report in order, everything queued earlier has reported by then.
    const auto flush = [&window] {
        // Card commands run in order and report in order: once a later one has reported, the check has too.
        for (int round = 0; round < 2; ++round) {
            bool flushed = false;
            CardThread::instance().run(
                &window, [] { return 0; }, [&flushed](int) { flushed = true; });
            QTRY_VERIFY(flushed);
        }
    };
    // Waits until the start-up look at the card is done and flushed, so its reads and boxes are
    // not counted below.
    QTRY_VERIFY(window.cardPresence()->isKnown());
    flush();
    MessageBox::answeredBoxes().clear();
    // One queued answer for each expected notice.
    for (int i = 0; i < notices; ++i)
        MessageBox::setNextAnswer(QMessageBox::Ok);

    card.receive(QStringLiteral("10086"), QStringLiteral("hello"), 2, notes);
    card.readResult = readResult;
    const auto cardReads = [&card] {
        QMutexLocker lock(&card.mutex);
        // Reads of the message storage plus deliveries: both count as the card being read.
        return card.reads.count(QStringLiteral("messages")) + card.deliveries;
    };
    const int readsBefore = cardReads();
    // The check runs twice. The second run must not read again when no new announcement came, so a
    // successful announced read counts 1 and every other row counts 0.
    window.checkNewSms();
    flush();
    window.checkNewSms();
    flush();
    // Reset so that no later card command sees the failing read result.
    card.readResult = DEV_OK;
    QCOMPARE(cardReads() - readsBefore, notes > 0 && readResult == 0 ? 1 : 0);
    QCOMPARE(MessageBox::answeredBoxes().size(), notices);
    if (notices)
        QCOMPARE(MessageBox::answeredBoxes().first(), QStringLiteral("Notice|A new message has arrived."));
    QCOMPARE(window.messageWindow()->unreadCount(), stored);
    QCOMPARE(int(card.held.size()), leftOnCard);
    // The unread count is in the SMS caption's tool tip.
    const auto* smsButton = window.findChild<d_label*>(QStringLiteral("messageButton"));
    // One stored message gives the tool tip "1 new"; with none, the tool tip is empty.
    QCOMPARE(smsButton->toolTip(), stored ? QStringLiteral("1 new") : QString());
}

// A store that cannot be written (here a folder where the database should be) leaves the message on the
// card and is said once, however often the card is looked at.
void tst_mainwindow::refusedStoreKeepsMessagesOnTheCard()
{
    // A folder takes the database's name, so the store cannot be opened or written.
    QVERIFY(QDir().mkdir(QStringLiteral("Derudiz.db3")));
    FakeCard card;
    d_mainWindow window;
    window.show();
    QTRY_VERIFY(window.cardPresence()->isKnown());
    MessageBox::answeredBoxes().clear();
    MessageBox::setNextAnswer(QMessageBox::Ok);
    // Two arrivals, each followed by a check and a no-op flush, so both checks have reported
    // before the counts are compared.
    for (int i = 0; i < 2; ++i) {
        card.receive(QStringLiteral("10086"), QStringLiteral("hello"));
        window.checkNewSms();
        bool flushed = false;
        CardThread::instance().run(
            &window, [] { return 0; }, [&flushed](int) { flushed = true; });
        QTRY_VERIFY(flushed);
    }
    QCOMPARE(int(card.held.size()), 2);
    // Only one box for the failure, however often the card is looked at.
    QCOMPARE(MessageBox::answeredBoxes().size(), 1);
    QVERIFY(MessageBox::answeredBoxes().first().startsWith(QStringLiteral("Error|The messages could not be stored")));
}

void tst_mainwindow::savedNumberOpensThePhoneBookAddPanel()
{
    d_mainWindow window;
    window.show();
    // The message window's request to save a number opens the phone book with the number field
    // enabled and filled in.
    emit window.messageWindow()->saveNumber(QStringLiteral("+69968555001"));
    QVERIFY(window.phoneWindow()->isVisible());
    auto* number = window.phoneWindow()->findChild<QLineEdit*>(QStringLiteral("numberTxt"));
    QVERIFY(number->isEnabled());
    QCOMPARE(number->text(), QStringLiteral("+69968555001"));
}

// Arrivals come from the card's announcements; the whole storage is read once a minute only as a safety
// net for cards that announce nothing.
void tst_mainwindow::smsSafetyNetRunsOnceAMinute()
{
    d_mainWindow window;
    const auto running = [&window] {
        // Counts the active timers named smsSafetyNet with a 60 000 ms interval.
        int count = 0;
        for (QTimer* timer : window.findChildren<QTimer*>())
            count += timer->isActive() && timer->objectName() == "smsSafetyNet" && timer->interval() == 60000;
        return count;
    };
    QCOMPARE(running(), 0); // start-up does not start the check
    window.StartCheckSmsTimer();
    QCOMPARE(running(), 1);
    // A second start must not add a second timer, so the count stays 1.
    window.StartCheckSmsTimer();
    QCOMPARE(running(), 1);
}

// With a ready card and no connection, nothing in the window wakes more often than once a minute: the
// card's announcements drive the status and the arrivals, and pppd's own exit tells a dropped link.
void tst_mainwindow::idleWindowHasNoShortTimers()
{
    FakeCard card;
    d_mainWindow window;
    window.show();
    QTRY_VERIFY(window.cardPresence()->isKnown());
    // Waits briefly so that timers started during start-up are running before they are counted.
    QTest::qWait(100);
    QStringList shortTimers;
    for (QTimer* timer : window.findChildren<QTimer*>()) {
        // Repeating timers under a minute are listed as name/interval, so a failure names each
        // one. Single-shot timers are allowed.
        if (timer->isActive() && !timer->isSingleShot() && timer->interval() < 60000)
            shortTimers << timer->objectName() + QLatin1Char('/') + QString::number(timer->interval());
    }
    QCOMPARE(shortTimers, QStringList());
}

void tst_mainwindow::noTrayHostIsQuiet()
{
    setTrayHostAvailableForTest(-1); // ask the platform: offscreen has no tray
    // Any warning that mentions the tray fails the test, so a missing tray host must pass without
    // a warning.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("[Tt]ray")));
    d_mainWindow window;
    window.show();
    QVERIFY(!window.trayIcon()->isVisible());
    QVERIFY(window.isVisible());
}

void tst_mainwindow::exitClosesTheWindow()
{
    d_mainWindow window;
    window.show();
    click(child<QWidget>(&window, "exitButton"));
    QVERIFY(!window.isVisible());
}

void tst_mainwindow::dragMovesTheWindow()
{
    d_mainWindow window;
    window.show();
    const QPoint start = window.pos();
    QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(100, 300));
    // The move is built by hand so that it carries the held left button in its buttons field while
    // the pointer moves 40 px right and 30 px down.
    QMouseEvent move(QEvent::MouseMove, QPointF(140, 330), window.mapToGlobal(QPointF(140, 330)), Qt::NoButton,
                     Qt::LeftButton, {});
    QCoreApplication::sendEvent(&window, &move);
    QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(140, 330));
    // The window must move by exactly the pointer's offset.
    QCOMPARE(window.pos(), start + QPoint(40, 30));
}

namespace {

QStringList ussdLines(const UssdWindow& w)
{
    QStringList out;
    const auto* list = w.findChild<QListWidget*>(QStringLiteral("ussdConversation"));
    for (int i = 0; i < list->count(); ++i)
        out.append(list->item(i)->text());
    return out;
}

} // namespace

void tst_mainwindow::ussdLinkOpensTheServiceCodeWindow()
{
    d_mainWindow window;
    auto* link = child<LinkLabel>(&window, "ussdLink");
    QCOMPARE(link->text(), QStringLiteral("Balance and service codes"));
    QVERIFY(!window.ussdWindow());
    // The click lands at the centre of the words' own rectangle, so it hits the text and not the
    // empty part of the label.
    QTest::mouseClick(link, Qt::LeftButton, {}, link->wordsRect().center().toPoint());
    QVERIFY(window.ussdWindow() && window.ussdWindow()->isVisible());
}

// A notice of the network's own (a menu it opens) brings the window up over the main window.
void tst_mainwindow::networkUssdOpensTheServiceCodeWindow()
{
    FakeCard card;
    d_mainWindow window;
    QVERIFY(!window.ussdWindow());
    // An arrival from the card alone must create and show the window, with no click.
    emit card.ussdArrived({QStringLiteral("Survey: press 1 to take part"), 1});
    QTRY_VERIFY(window.ussdWindow() && window.ussdWindow()->isVisible());
    // The network's text is shown with a "Network: " prefix and leaves the session open for an
    // answer.
    QCOMPARE(ussdLines(*window.ussdWindow()), QStringList{"Network: Survey: press 1 to take part"});
    QVERIFY(window.ussdWindow()->sessionOpen());
    // Its answer goes to the card as the user types it.
    card.ussdAnswers.insert(QStringLiteral("1"), {QStringLiteral("Thank you"), 0});
    window.ussdWindow()->findChild<QComboBox*>(QStringLiteral("ussdCode"))->setCurrentText(QStringLiteral("1"));
    window.ussdWindow()->findChild<QPushButton*>(QStringLiteral("ussdSend"))->click();
    QTRY_VERIFY(!window.ussdWindow()->isWaiting());
    QCOMPARE(ussdLines(*window.ussdWindow()).constLast(), QStringLiteral("Network: Thank you"));
    // Text sent within an open session is not added to the list of service codes.
    QVERIFY(window.ussdWindow()->codes().isEmpty()); // an answer is not a code to offer again
}

QTEST_MAIN(tst_mainwindow)
void tst_mainwindow::noCardNoticeFollowsTheCard()
{
    d_mainWindow window;
    window.show();
    auto* notice = child<QLabel>(&window, "noCardNotice");
    // The prober reads this flag, so the test can change the card's presence between refreshes.
    std::atomic_bool attached{false};
    window.cardPresence()->prober = [&attached](const CardStatus&, bool) {
        CardStatus s;
        s.state = attached ? CardStatus::State::Ready : CardStatus::State::NoCard;
        return s;
    };
    window.cardPresence()->refresh();
    QTRY_VERIFY(notice->isVisible());
    QCOMPARE(notice->text(), QStringLiteral("No data card found. Please insert the data card."));

    // A card is plugged in: the device change makes the program look again, and the notice goes.
    attached = true;
    // A device being added must make the program probe again, so the notice disappears without an
    // explicit refresh.
    emit window.deviceMonitor()->deviceChanged(QStringLiteral("add"), QStringLiteral("/dev/ttyUSB2"));
    QTRY_VERIFY(!notice->isVisible());
    QVERIFY(window.cardPresence()->cardFound());

    attached = false;
    emit window.deviceMonitor()->deviceChanged(QStringLiteral("remove"), QStringLiteral("/dev/ttyUSB2"));
    QTRY_VERIFY(notice->isVisible());
}

void tst_mainwindow::cardStatusInTheFrame_data()
{
    QTest::addColumn<int>("readResult"); // what the card state answers
    QTest::addColumn<int>("sim");
    QTest::addColumn<int>("rssi");         // +CSQ
    // The card's own signal report wins over the +CSQ answer. A value of 99 means no report, as in
    // +CSQ.
    QTest::addColumn<int>("reportedRssi"); // a report of the card's own since the last question
    QTest::addColumn<QString>("notice");   // empty: no notice
    QTest::addColumn<int>("bars");
    QTest::addColumn<QString>("network");
    QTest::newRow("no card: empty signal")
        << int(DEV_ERR_NO_CARD) << 0 << 20 << 99 << "No data card found. Please insert the data card." << 0 << "";
    QTest::newRow("port there, card silent")
        << int(DEV_ERR_TIMEOUT) << 0 << 20 << 99 << "Card not responding" << 0 << "";
    QTest::newRow("SIM waits for its PIN") << int(DEV_OK) << int(CardSimState::Pin) << 20 << 99
                                           << "SIM locked: enter the PIN on the PIN page of the settings" << 0 << "";
    QTest::newRow("SIM waits for its PUK") << int(DEV_OK) << int(CardSimState::Puk) << 20 << 99
                                           << "SIM blocked: enter the PUK on the PIN page of the settings" << 0 << "";
    // Examples of the expected bars: +CSQ 22 gives 4, a card report of 30 overrides it and gives
    // 5, and 99 gives 0.
    QTest::newRow("ready, good signal") << int(DEV_OK) << int(CardSimState::Ready) << 22 << 99 << "" << 4
                                        << "Kelmora Mobile HSPA";
    QTest::newRow("ready, the card's own report wins")
        << int(DEV_OK) << int(CardSimState::Ready) << 22 << 30 << "" << 5 << "Kelmora Mobile HSPA";
    QTest::newRow("ready, signal unknown")
        << int(DEV_OK) << int(CardSimState::Ready) << 99 << 99 << "" << 0 << "Kelmora Mobile HSPA";
}

// The footer says what the card's state asks of the user; the signal picture shows the live signal with
// the network beside it. Only questions go to the card: never a PIN.
void tst_mainwindow::cardStatusInTheFrame()
{
    QFETCH(int, readResult);
    QFETCH(int, sim);
    QFETCH(int, rssi);
    QFETCH(int, reportedRssi);
    FakeCard card;
    card.readResult = readResult;
    card.cardSim = static_cast<CardSimState>(sim);
    card.rssi = rssi;
    card.reportedRssi = reportedRssi;
    card.operatorName = QStringLiteral("Kelmora Mobile");
    card.accessTechnology = 6;
    d_mainWindow window;
    window.show();
    QTRY_VERIFY(window.cardPresence()->isKnown());
    QFETCH(QString, notice);
    QFETCH(int, bars);
    QFETCH(QString, network);
    auto* noticeLabel = child<QLabel>(&window, "noCardNotice");
    // A hidden notice counts as an empty string, so rows without a notice expect "". The value is
    // awaited because the card is read asynchronously.
    QTRY_COMPARE(noticeLabel->isVisible() ? noticeLabel->text() : QString(), notice);
    QCOMPARE(child<QLabel>(&window, "networkLabel")->text(), network);
    // The expected picture is the one stripFrame gives for bars × 30. Four bars give 120, and no
    // signal gives 0.
    const QImage expected = stripFrame(QStringLiteral(":signalStatic"), bars * 30, 30, 29).toImage();
    QCOMPARE(child<QLabel>(&window, "signalIcon")->pixmap().toImage(), expected);
    // A child window brought up shows the same.
    window.showSmsDlg();
    // The message window's own network label, a direct child of that window, shows the same text
    // as the main window's label.
    QCOMPARE(child<QLabel>(window.messageWindow(), "networkLabel")->text(), network);
    QMutexLocker lock(&card.mutex);
    // No setting named "code" may reach the card: the status check asks questions only.
    QCOMPARE(card.settings.count(QStringLiteral("code")), 0);
}

void tst_mainwindow::simulatedCardIsNamed()
{
    // The variable is set only while the window is built, and it is cleared so that later tests
    // run without it.
    qputenv("CARDSUITE_SIMULATED", "1");
    d_mainWindow window;
    window.show();
    qunsetenv("CARDSUITE_SIMULATED");
    auto* notice = child<QLabel>(&window, "noCardNotice");
    QCOMPARE(notice->text(), QStringLiteral("Running on the simulated card"));
    QVERIFY(notice->isVisible());
}

void tst_mainwindow::droppedLinkClearsTheFlag()
{
    FakeCard card;
    d_mainWindow window;
    window.show();
    connectionFlag() = true;
    // With the link up, the check changes nothing. The wait gives an asynchronous check time to
    // act before the flag is checked.
    window.checkLink(); // the link stands: nothing changes
    QTest::qWait(200);
    QVERIFY(connectionFlag());
    card.linkUp = false;
    window.checkLink();
    QTRY_VERIFY(!connectionFlag());
    QTRY_COMPARE(child<QLabel>(&window, "statusText")->text(), QStringLiteral("Disconnected"));
}

// pppd ended on its own (NO CARRIER, the network hung up): the library announces it, and the flag goes.
void tst_mainwindow::linkDownAnnouncementClearsTheFlag()
{
    FakeCard card;
    d_mainWindow window;
    window.show();
    connectionFlag() = true;
    QTRY_COMPARE(child<QLabel>(&window, "statusText")->text(), QStringLiteral("Connected"));
    card.linkUp = false;
    // The announcement alone, without checkLink, must clear the flag and reset the status text.
    emit card.linkDown();
    QTRY_VERIFY(!connectionFlag());
    QTRY_COMPARE(child<QLabel>(&window, "statusText")->text(), QStringLiteral("Disconnected"));
}

void tst_mainwindow::connectIsOfferedOnlyToACardThatAnswers_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("box");
    // Each non-ready state gives its own "Cannot connect" box, built from the notice text for that
    // state.
    QTest::newRow("no card") << int(CardStatus::State::NoCard)
                             << "Notice|Cannot connect: No data card found. Please insert the data card.";
    QTest::newRow("card silent") << int(CardStatus::State::NotResponding)
                                 << "Notice|Cannot connect: Card not responding";
    QTest::newRow("no SIM") << int(CardStatus::State::NoSim) << "Notice|Cannot connect: No SIM card in the data card";
}

void tst_mainwindow::connectIsOfferedOnlyToACardThatAnswers()
{
    QFETCH(int, state);
    QFETCH(QString, box);
    d_mainWindow window;
    window.cardPresence()->prober = [state](const CardStatus&, bool) { return statusOf(CardStatus::State(state)); };
    window.cardPresence()->refresh();
    QTRY_COMPARE(int(window.cardPresence()->status().state), state);
    window.show();
    MessageBox::answeredBoxes().clear();
    MessageBox::setNextAnswer(QMessageBox::Ok);
    click(child<QWidget>(&window, "connectButton"));
    QCOMPARE(MessageBox::answeredBoxes(), QStringList{box});
    // The dial dialog is either never built or stays hidden.
    QVERIFY(!window.findChild<connectingDlg*>() || !window.dialDialog()->isVisible());
}

// The card pulled out (or the simulator ended) under a standing link: the user is told, the flag drops, and
// the notice no longer claims a simulated card that is gone.
void tst_mainwindow::cardGoneWhileConnectedIsSaid()
{
    qputenv("CARDSUITE_SIMULATED", "1");
    d_mainWindow window;
    qunsetenv("CARDSUITE_SIMULATED");
    std::atomic_bool attached{true};
    window.cardPresence()->prober = [&attached](const CardStatus&, bool) {
        return statusOf(attached ? CardStatus::State::Ready : CardStatus::State::NoCard);
    };
    window.cardPresence()->refresh();
    QTRY_VERIFY(window.cardPresence()->status().state == CardStatus::State::Ready);
    window.show();
    connectionFlag() = true;
    MessageBox::answeredBoxes().clear();
    MessageBox::setNextAnswer(QMessageBox::Ok);
    attached = false;
    emit window.deviceMonitor()->deviceChanged(QStringLiteral("remove"), QStringLiteral("/dev/ttyUSB2"));
    // Removing the card under a standing link raises exactly one box and clears the flag. The
    // notice goes back to the no-card text.
    QTRY_COMPARE(MessageBox::answeredBoxes().size(), 1);
    QCOMPARE(MessageBox::answeredBoxes().first(),
             QStringLiteral("Notice|The data card was removed or stopped answering: the connection has ended."));
    QVERIFY(!connectionFlag());
    QCOMPARE(child<QLabel>(&window, "noCardNotice")->text(),
             QStringLiteral("No data card found. Please insert the data card."));

    // Gone while not connected: the notice says it, no box.
    attached = true;
    // With the flag already cleared, the card going from ready to absent again must raise no
    // second box.
    window.cardPresence()->refresh();
    QTRY_VERIFY(window.cardPresence()->status().state == CardStatus::State::Ready);
    attached = false;
    window.cardPresence()->refresh();
    QTRY_VERIFY(window.cardPresence()->status().state == CardStatus::State::NoCard);
    QCOMPARE(MessageBox::answeredBoxes().size(), 1);
}

void tst_mainwindow::lockedSimAsksForItsCode()
{
    FakeCard card;
    card.pinAttemptsLeft = 3;
    d_mainWindow window;
    // The state stays SimPin throughout, so the dialog closes because of the accepted code and not
    // because of a new probe.
    std::atomic_int state{int(CardStatus::State::SimPin)};
    window.cardPresence()->prober = [&state](const CardStatus&, bool) {
        return statusOf(CardStatus::State(state.load()));
    };
    window.show();
    window.cardPresence()->refresh();
    QTRY_VERIFY(window.findChild<PinPrompt*>() && window.findChild<PinPrompt*>()->isVisible());
    auto* prompt = window.findChild<PinPrompt*>();
    QCOMPARE(prompt->findChild<QLabel*>(QStringLiteral("pinPromptText"))->text(),
             QStringLiteral("The SIM card asks for its PIN. Attempts left: 3"));
    {
        QMutexLocker lock(&card.mutex);
        // Opening the prompt sends no code to the card.
        QVERIFY(card.codesEntered.isEmpty()); // asking is not trying
    }

    // A wrong PIN: said with the attempts left, the field emptied, nothing tried again.
    card.pinResult = DEV_CME_INCORRECT_PASSWORD;
    card.pinAttemptsLeft = 2;
    auto* code = prompt->findChild<QLineEdit*>(QStringLiteral("code"));
    QTest::keyClicks(code, QStringLiteral("1111"));
    QTest::mouseClick(prompt->findChild<QPushButton*>(QStringLiteral("pinPromptOk")), Qt::LeftButton);
    QTRY_VERIFY(prompt->findChild<QLabel*>(QStringLiteral("pinPromptError"))->isVisible());
    QCOMPARE(prompt->findChild<QLabel*>(QStringLiteral("pinPromptError"))->text(),
             QStringLiteral("The code was not accepted. Attempts left: 2"));
    QCOMPARE(prompt->findChild<QLabel*>(QStringLiteral("pinPromptText"))->text(),
             QStringLiteral("The SIM card asks for its PIN. Attempts left: 2"));
    QVERIFY(code->text().isEmpty());
    // The wait gives a repeated attempt time to happen; codesEntered must still hold the wrong
    // code once.
    QTest::qWait(300);
    {
        QMutexLocker lock(&card.mutex);
        QCOMPARE(card.codesEntered, QList<QByteArray>{"1111"});
    }

    // A malformed PIN never reaches the card.
    QTest::keyClicks(code, QStringLiteral("12"));
    QTest::mouseClick(prompt->findChild<QPushButton*>(QStringLiteral("pinPromptOk")), Qt::LeftButton);
    QCOMPARE(prompt->findChild<QLabel*>(QStringLiteral("pinPromptError"))->text(),
             QStringLiteral("A PIN is 4 to 8 digits."));

    // The right one opens the SIM and closes the dialog.
    code->clear();
    card.pinResult = DEV_OK;
    QTest::keyClicks(code, QStringLiteral("1234"));
    QTest::mouseClick(prompt->findChild<QPushButton*>(QStringLiteral("pinPromptOk")), Qt::LeftButton);
    // The prompt is destroyed, not only hidden, once the right code is accepted.
    QTRY_VERIFY(!window.findChild<PinPrompt*>());
    QMutexLocker lock(&card.mutex);
    QCOMPARE(card.codesEntered, (QList<QByteArray>{"1111", "1234"}));
}

void tst_mainwindow::blockedSimAsksForThePuk()
{
    FakeCard card;
    card.pukAttemptsLeft = 10;
    d_mainWindow window;
    window.cardPresence()->prober = [](const CardStatus&, bool) { return statusOf(CardStatus::State::SimPuk); };
    window.show();
    window.cardPresence()->refresh();
    QTRY_VERIFY(window.findChild<PinPrompt*>() && window.findChild<PinPrompt*>()->isVisible());
    auto* prompt = window.findChild<PinPrompt*>();
    QVERIFY(prompt->findChild<QLabel*>(QStringLiteral("pinPromptText"))
                ->text()
                .endsWith(QStringLiteral("Attempts left: 10")));
    QTest::keyClicks(prompt->findChild<QLineEdit*>(QStringLiteral("code")), QStringLiteral("12345678"));
    QTest::keyClicks(prompt->findChild<QLineEdit*>(QStringLiteral("newPin")), QStringLiteral("4321"));
    QTest::keyClicks(prompt->findChild<QLineEdit*>(QStringLiteral("confirmPin")), QStringLiteral("4322"));
    QTest::mouseClick(prompt->findChild<QPushButton*>(QStringLiteral("pinPromptOk")), Qt::LeftButton);
    // The two new PINs differ, so the dialog rejects them before anything reaches the card.
    QCOMPARE(prompt->findChild<QLabel*>(QStringLiteral("pinPromptError"))->text(),
             QStringLiteral("The two new PINs differ."));

    // Cancelled, it is not asked again while the card reports the same lock.
    QTest::mouseClick(prompt->findChild<QPushButton*>(QStringLiteral("pinPromptCancel")), Qt::LeftButton);
    QTRY_VERIFY(!window.findChild<PinPrompt*>());
    // A refresh that reports the same lock must not open the prompt again after a cancel.
    // codesEntered shows the mismatched codes were never sent.
    window.cardPresence()->refresh();
    QTest::qWait(300);
    QVERIFY(!window.findChild<PinPrompt*>());
    QMutexLocker lock(&card.mutex);
    QVERIFY(card.codesEntered.isEmpty());
}

void tst_mainwindow::trayTooltipFollowsTheTraffic()
{
    d_mainWindow window;
    TrafficFigures figures;
    figures.downSpeed = 307.2;
    figures.upSpeed = 12;
    figures.runDownBytes = 3210000;
    figures.runUpBytes = 150000;
    emit window.trafficMonitor()->figuresChanged(figures, true);
    // The tool tip uses decimal units: 3 210 000 bytes show as 3.2 MB, 150 000 as 150 kB, and 12
    // kB/s as 12.0 kB/s.
    QCOMPARE(window.trayIcon()->toolTip(),
             QStringLiteral("LinkDesk\nDownload 307.2 kB/s (3.2 MB)\nUpload 12.0 kB/s (150 kB)"));
    // When not connected, the tool tip is only the program's name.
    emit window.trafficMonitor()->figuresChanged(figures, false);
    QCOMPARE(window.trayIcon()->toolTip(), QStringLiteral("LinkDesk"));
    QVERIFY(!window.findChild<connectedState*>()); // the tooltip needs no statistics window
}

#include "tst_mainwindow.moc"

void tst_mainwindow::startsMinimisedWhenAsked_data()
{
    QTest::addColumn<QString>("minStart");
    QTest::addColumn<int>("trayHost");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("minimised");
    // Rows: the start setting as stored, the tray host override, and whether the window is
    // expected to be visible and minimised.
    QTest::newRow("off: the window") << "0" << 1 << true << false;
    QTest::newRow("on with a tray: the tray icon alone") << "2" << 1 << false << false;
    QTest::newRow("on without a tray: minimised") << "2" << 0 << true << true;
}

void tst_mainwindow::startsMinimisedWhenAsked()
{
    QFETCH(QString, minStart);
    QFETCH(int, trayHost);
    QFETCH(bool, visible);
    QFETCH(bool, minimised);
    {
        d_setINI store(QStringLiteral("AppSetting.ini"));
        // Written before construction, so the window reads it at start. The other values come from
        // init's English settings.
        store.writeValue(QStringLiteral("General"), QStringLiteral("MinStart"), minStart);
        QVERIFY(store.sync());
    }
    // The tray override replaces init's value, so the row decides whether a tray exists.
    setTrayHostAvailableForTest(trayHost);
    d_mainWindow window;
    window.showAtStart();
    QCOMPARE(window.isVisible(), visible);
    QCOMPARE(bool(window.windowState() & Qt::WindowMinimized), minimised);
    // A window waiting in the tray or the task bar paints nothing, and still counts traffic from the start.
    QTRY_VERIFY(window.findChild<TrafficMonitor*>());
    if (!visible)
        QVERIFY(window.trayIcon()->isVisible()); // the one way back to a window hidden at start
}
