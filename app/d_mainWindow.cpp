#include "d_mainWindow.h"

#include "Allocator.h"
#include "AppSettings.h"
#include "AutoUpdateCheck.h"
#include "Card.h"
#include "CardPresence.h"
#include "CardThread.h"
#include "ConnectionFlag.h"
#include "ContactNames.h"
#include "DataDir.h"
#include "DesktopNotifier.h"
#include "DeviceMonitor.h"
#include "FrameText.h"
#include "HelpWindow.h"
#include "LangTable.h"
#include "LinkLabel.h"
#include "Log.h"
#include "MessageBox.h"
#include "Picture.h"
#include "PinPrompt.h"
#ifdef Q_OS_LINUX
#include "PppDialler.h"
#endif
#include "ProcessState.h"
#include "SmsCodes.h"
#include "SmsReceiver.h"
#include "SmsStore.h"
#include "StandardTableModel.h"
#include "TrafficMonitor.h"
#include "Update.h"
#include "UssdWindow.h"
#include "WindowFrame.h"
#include "connectedState.h"
#include "connectingDlg.h"
#include "d_label.h"
#include "d_phone.h"
#include "d_setINI.h"
#include "d_settingWin.h"
#include "d_thread.h"
#include "smsManage.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QTimer>

#include <optional>

namespace {

bool readable(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly);
}

QByteArray fileContents(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The large buttons in the order of their kinds (2 to 7), with their captions and object names.
struct NavButton {
    int kind;
    Lang caption;
    const char* name;
};
constexpr NavButton kNavButtons[6] = {
    {d_label::Connect, Lang::Connection, "connectButton"}, {d_label::Messages, Lang::ShortMessage, "messageButton"},
    {d_label::PhoneBook, Lang::PhoneBook, "phoneButton"},  {d_label::Settings, Lang::Setting, "settingButton"},
    {d_label::Statistics, Lang::Help, "helpButton"},       {d_label::Exit, Lang::Exit2, "exitButton"},
};

// What the card lacks for a dial, in the words of the notice; empty when it answers with a usable SIM (or
// has not been asked yet, when the dial itself will tell).
std::optional<Lang> cardMissingForDial(const CardStatus& status)
{
    using State = CardStatus::State;
    switch (status.state) {
    case State::NoCard:
        return Lang::NoDataFoundCardPleaseInsertTheDataCard;
    case State::NotResponding:
        return Lang::CardNotResponding;
    case State::SimPin:
        return Lang::SimNeedsPin;
    case State::SimPuk:
        return Lang::SimNeedsPuk;
    case State::NoSim:
        return Lang::NoSimCard;
    case State::Unknown:
    case State::Ready:
        break;
    }
    return std::nullopt;
}

// The first words of a message, for a notification: up to about a line, cut between words.
QString firstWords(const QString& text)
{
    constexpr int Length = 80;
    const QString flat = text.simplified();
    if (flat.size() <= Length)
        return flat;
    const int space = int(flat.lastIndexOf(u' ', Length));
    return flat.left(space > Length / 2 ? space : Length) + QChar(0x2026);
}

const QString kMessageTarget = QStringLiteral("sms:");

} // namespace

d_mainWindow::d_mainWindow(QWidget* parent) : QMainWindow(parent)
{
    initLang();
    setFixedSize(NormalWindowSize);
    setWindowFlags(Qt::FramelessWindowHint);
    setPictureBackground(this, QStringLiteral(":mainWinBg"), size());
    writeLog(QStringLiteral("create contronl OK"));
    writeLog(QStringLiteral("create popmenu OK"));

    m_statusWorker = new d_thread(this);
    connect(m_statusWorker, &d_thread::connectionChanged, this, &d_mainWindow::showConnectionState);
    m_statusWorker->start(QThread::InheritPriority);

    connectionFlag() = false;
    m_settings = std::make_unique<AppSettings>();
    openSettingFiles();
    // Earlier versions kept the SIM's PIN in AppSetting.ini; it goes before anything else reads the file.
    if (savingEnabled() && forgetStoredPin(*m_store))
        writeLog(QStringLiteral("the PIN stored in AppSetting.ini was removed"));
    SignalReadPara();
    // The frame's texts are taken in the language of the record, so it is published before they are built.
    setAppSettings(m_settings.get());

    buildFrame();
    connect(m_frame->maximiseLabel(), &d_label::setWin, this, &d_mainWindow::setWinstat);
    setWindowIcon(QIcon(QPixmap::fromImage(loadPicture(QStringLiteral(":logo")))));
    setWindowTitle(QStringLiteral("LinkDesk"));
    setAccessibleName(QStringLiteral("LinkDesk"));

    // The views and the dial dialog are built when first asked for: none is visible at start, and building
    // them (their artwork, the phone book's database) would hold the first paint up. The statistics, which
    // count traffic from the start, are built right after the first paint.
    connect(m_navigation[0], &d_label::showNetConnect, this, &d_mainWindow::showNetConnectDlg);
    connect(m_navigation[1], &d_label::showSmsDlg, this, &d_mainWindow::showSmsDlg);
    connect(m_navigation[2], &d_label::showPhoneDlg, this, &d_mainWindow::showPhoneDlg);
    connect(m_navigation[3], &d_label::showSetDlg, this, &d_mainWindow::showSetDlg);
    connect(m_navigation[4], &d_label::showHelpDlg, this, &d_mainWindow::showHelpWindow);

    // A card's ports coming and going are noted for debugging only; nothing here depends on them.
    m_deviceMonitor = new DeviceMonitor(this);
    connect(m_deviceMonitor, &DeviceMonitor::deviceChanged, this, &d_mainWindow::deviceChanged);
    m_presence = new CardPresence(this);
    connect(m_presence, &CardPresence::changed, this, &d_mainWindow::showCardStatus);
    connect(m_presence, &CardPresence::changed, this, &d_mainWindow::cardForMessages);
    // Messages are looked for on the card whether or not the SMS view was ever opened.
    m_smsReceiver = new SmsReceiver(userDataFile(*m_settings), this);
    connect(m_smsReceiver, &SmsReceiver::looked, this, &d_mainWindow::messagesLooked);
    // What the card announces drives the arrivals and the status; nothing asks it on a short timer.
    const Card& card = Card::instance();
    connect(&card, &Card::messageArrived, this, &d_mainWindow::checkNewSms);
    connect(&card, &Card::statusReportArrived, this, &d_mainWindow::checkNewSms);
    connect(&card, &Card::registrationChanged, m_presence, &CardPresence::refresh);
    connect(&card, &Card::signalChanged, m_presence, &CardPresence::signalReported);
    connect(&card, &Card::simStateChanged, m_presence, &CardPresence::refresh);
    connect(&card, &Card::cardGone, m_presence, &CardPresence::refresh);
    connect(&card, &Card::linkDown, this, &d_mainWindow::checkLink);
    // What the network sends on its own (a USSD notice or menu) is shown at once.
    connect(&card, &Card::ussdArrived, this, [this](const UssdAnswer& message) {
        UssdWindow* window = m_ussd;
        if (!window || !window->isWaiting())
            showUssdWindow()->networkMessage(message);
    });
    showCardStatus(m_presence->status());
    m_updateCheck = new AutoUpdateCheck(this);
    connect(m_updateCheck, &AutoUpdateCheck::newerVersion, this, &d_mainWindow::announceUpdate);
    connect(m_updateCheck, &AutoUpdateCheck::untrustedRelease, this, &d_mainWindow::warnUntrustedRelease);
    connect(m_updateCheck, &AutoUpdateCheck::finished, this, &d_mainWindow::updateChecked);

    m_settings->pageIndex = 0;
    move(200, 100);
}

d_mainWindow::~d_mainWindow()
{
    saveMailbox();
    m_statusWorker->stop();
    if (appSettings() == m_settings.get())
        setAppSettings(nullptr);
}

// A missing file is reported and created with its defaults; an existing one is never rewritten here. A
// damaged AppSetting.ini is kept whole beside the new one, and the user is told once. In a data folder that
// cannot be written nothing is created: the defaults are used in memory (start-up has said why).
void d_mainWindow::openSettingFiles()
{
    const QString appFile = QString::fromLatin1(AppSettingFile);
    if (!savingEnabled()) {
        m_store = std::make_unique<d_setINI>(appFile);
        if (!readable(appFile))
            m_store->writeDefaults(QDate::currentDate());
        return;
    }
    bool damaged = false;
    if (readable(appFile) && !d_setINI::isSound(fileContents(appFile))) {
        damaged = true;
        const QString aside = appFile + QStringLiteral(".damaged");
        QFile::remove(aside);
        if (!QFile::rename(appFile, aside)) {
            // The folder took a probe file at start, so this is rare; the file is left as it is, not replaced.
            writeLog(QStringLiteral("AppSetting.ini is damaged and cannot be set aside"));
            m_store = std::make_unique<d_setINI>(appFile);
            return;
        }
        writeLog(QStringLiteral("AppSetting.ini is damaged: kept as AppSetting.ini.damaged, the defaults written"));
        MessageBox::information(this, langText(Lang::NoticeTitle, systemLangId()),
                                langText(Lang::SettingsDamaged, systemLangId()));
    }
    if (!readable(appFile)) {
        if (!damaged)
            MessageBox::information(this, langText(Lang::NoticeTitle, systemLangId()),
                                    langText(Lang::SettingsFileMissing, systemLangId()));
        createPrivateFile(appFile);
        m_store = std::make_unique<d_setINI>(appFile);
        m_store->writeDefaults(QDate::currentDate());
        m_store->sync();
    } else {
        m_store = std::make_unique<d_setINI>(appFile);
    }

    const QString profileFile = QString::fromLatin1(ProfileFile);
    if (!readable(profileFile)) {
        // The settings are not read yet; a new AppSetting.ini has just been given the locale's language.
        const int lang = namedLangId(appFile);
        MessageBox::information(this, langText(Lang::NoticeTitle, lang), langText(Lang::ProfileFileMissing, lang));
        createPrivateFile(profileFile);
        writeDefaultProfile(profileFile);
    }
}

void d_mainWindow::buildFrame()
{
    m_frame = std::make_unique<WindowFrame>(this, QStringLiteral(":mainWinBg"), QStringLiteral(":mainMaxWinBg"));
    for (int i = 0; i < 6; ++i) {
        const NavButton& nav = kNavButtons[i];
        m_navigation[i] = new d_label(nav.kind, langText(nav.caption), this);
        m_navigation[i]->setObjectName(QLatin1String(nav.name));
    }
    m_noCard = new QLabel(langText(Lang::NoDataFoundCardPleaseInsertTheDataCard), this);
    m_noCard->setObjectName(QStringLiteral("noCardNotice"));
    setWhiteText(m_noCard);
    // The English notice is longer than the 200 pixels it has: it takes a second line instead of being cut.
    m_noCard->setWordWrap(true);
    m_noCard->setFixedSize(200, 32);
    m_noCard->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_ussdLink = new LinkLabel(QStringLiteral("ussd"), this);
    m_ussdLink->setObjectName(QStringLiteral("ussdLink"));
    m_ussdLink->setFixedSize(260, 22);
    // White on the picture and underlined, as the footer's links are not: it stands alone above the notice.
    setWhiteText(m_ussdLink);
    QFont underlined = m_ussdLink->font();
    underlined.setUnderline(true);
    m_ussdLink->setFont(underlined);
    m_ussdLink->setText(langText(Lang::UssdLink));
    connect(m_ussdLink, &QLabel::linkActivated, this, [this] { showUssdWindow(); });
    layoutNavigation(false);
}

QSystemTrayIcon* d_mainWindow::tray()
{
    if (!m_tray)
        buildTray();
    return m_tray;
}

void d_mainWindow::buildTray()
{
    const Lang texts[4] = {Lang::MainWindow, Lang::SpeedFlow, Lang::Exit, Lang::UssdLink};
    for (int i = 0; i < 4; ++i)
        m_trayActions[i] = new QAction(langText(texts[i]), this);
    connect(m_trayActions[0], &QAction::triggered, this, &d_mainWindow::showOrHideWin);
    // The statistics are a view inside the main window, so it comes up with them.
    connect(m_trayActions[1], &QAction::triggered, this, [this] {
        bringToFront();
        showHelp();
    });
    connect(m_trayActions[2], &QAction::triggered, this, &d_mainWindow::exitWin);
    connect(m_trayActions[3], &QAction::triggered, this, [this] { showUssdWindow(); });

    m_trayMenu = new QMenu(this);
    m_trayMenu->addAction(m_trayActions[0]);
    m_trayMenu->addAction(m_trayActions[1]);
    m_trayMenu->addAction(m_trayActions[3]);
    m_trayMenu->addSeparator();
    m_trayMenu->addAction(m_trayActions[2]);

    m_tray = new QSystemTrayIcon(this);
    m_tray->setObjectName(QStringLiteral("trayIcon"));
    m_tray->setContextMenu(m_trayMenu);
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            showOrHideWin();
    });
    m_tray->setIcon(QIcon(QPixmap::fromImage(loadPicture(QStringLiteral(":logoP")))));
    m_tray->setToolTip(QStringLiteral("LinkDesk"));
}

int d_mainWindow::pageIndex() const
{
    return m_settings->pageIndex;
}

bool d_mainWindow::isMaximised() const
{
    return m_maximised;
}

void d_mainWindow::layoutNavigation(bool maximised)
{
    const FramePositions p = framePositions(maximised, size());
    for (int i = 0; i < 6; ++i)
        m_navigation[i]->move(p.navigation[i]);
    m_noCard->move(p.noCard);
    m_ussdLink->move(p.noCard - QPoint(0, 28));
}

void d_mainWindow::setWinstat(bool maximised)
{
    m_maximised = maximised;
    m_frame->switchState(maximised);
    layoutNavigation(maximised);
    repaint();
}

// The card's announcements (+CMTI, +CDS) are read; only when one came are its messages read, stored and
// announced, once each (the receiver runs one look at a time).
void d_mainWindow::checkNewSms()
{
    writeLog(LogLevel::Debug, QStringLiteral("d_mainWindow::checkNewSms()"));
    m_smsReceiver->checkNotifications();
}

// Once the card is ready, what it holds is looked at and the check runs; it stops while the card is gone.
void d_mainWindow::cardForMessages(const CardStatus& status)
{
    const bool ready = status.state == CardStatus::State::Ready;
    if (m_smsManage)
        m_smsManage->setCardPresent(ready);
    if (ready && !m_cardReadyForMessages) {
        m_smsReceiver->checkAll();
        StartCheckSmsTimer();
    } else if (!ready) {
        m_smsReceiver->stopSafetyNet();
    }
    m_cardReadyForMessages = ready;
}

// What a look at the card found joins the SMS view (when it was built; the store has it either way), and
// each look that found new messages gives one notice.
void d_mainWindow::messagesLooked(const ArrivalReport& report)
{
    if (m_smsManage)
        m_smsManage->addArrivals(report);
    if (!report.stored.isEmpty() || !report.reports.isEmpty() || !m_smsManage)
        showUnread(unreadMessages());
    if (report.arrivals() > 0)
        announceMessages(report);
    // Messages the store refused stay on the card and are tried again; the user hears of it once.
    if (!report.storeError.isEmpty() && !m_storeFailureSaid && savingEnabled()) {
        m_storeFailureSaid = true;
        MessageBox::information(this, langText(Lang::ErrorTitle),
                                langText(Lang::SmsStoreFailed).arg(report.storeError));
    }
}

int d_mainWindow::unreadMessages()
{
    if (m_smsManage)
        return m_smsManage->unreadCount();
    SmsStore store(userDataFile(*m_settings));
    return store.open() ? store.unreadCount() : 0;
}

// A desktop notification per message where the desktop shows them, else a tray message where a tray shows
// one, else the box; a beep with the sound setting.
void d_mainWindow::announceMessages(const ArrivalReport& report)
{
    writeLog(QStringLiteral("new messages: %1").arg(report.arrivals()));
    if (m_settings->PlayMusic != 0)
        QApplication::beep();
    if (notifyMessages(report))
        return;
    if (m_tray && m_tray->isVisible() && QSystemTrayIcon::supportsMessages())
        m_tray->showMessage(QStringLiteral("LinkDesk"), langText(Lang::NewMessageArrived));
    else
        MessageBox::information(this, langText(Lang::NoticeTitle), langText(Lang::NewMessageArrived), QMessageBox::Ok);
}

// Each new message says who sent it (the phone book's name where it has one) and how it begins; clicked,
// it opens the message. Messages kept on the SIM have no place in the store to open: one notification
// says they came.
bool d_mainWindow::notifyMessages(const ArrivalReport& report)
{
    if (!notifier()->isAvailable())
        return false;
    ContactNames names;
    SmsStore store(userDataFile(*m_settings));
    if (store.open())
        names.load(store.book());
    int told = 0;
    for (const SmsRecord& message : report.stored) {
        if (message.state != SmsState::Unread)
            continue;
        const QString name = names.nameOf(message.number);
        m_notifier->notify(langText(Lang::NotifyNewMessage).arg(name.isEmpty() ? message.number : name),
                           firstWords(message.content), DesktopNotifier::Urgency::Normal,
                           kMessageTarget + QString::number(message.id));
        ++told;
    }
    if (told < report.arrivals())
        m_notifier->notify(QStringLiteral("LinkDesk"), langText(Lang::NewMessageArrived),
                           DesktopNotifier::Urgency::Normal, kMessageTarget);
    return true;
}

DesktopNotifier* d_mainWindow::notifier()
{
    if (!m_notifier) {
#ifdef Q_OS_WIN
        tray(); // the notifier shows its messages from the tray icon
#endif
        m_notifier = new DesktopNotifier(this);
        connect(m_notifier, &DesktopNotifier::activated, this, &d_mainWindow::openNotified);
    }
    return m_notifier;
}

void d_mainWindow::openNotified(const QString& target)
{
    if (!target.startsWith(kMessageTarget))
        return;
    bringToFront();
    showSmsDlg();
    bool isId = false;
    const qint64 id = target.mid(kMessageTarget.size()).toLongLong(&isId);
    if (isId)
        m_smsManage->showMessage(id); // in the local inbox, where arrivals are stored
}

void d_mainWindow::showUnread(int unread)
{
    const QString tip = unread > 0 ? langText(Lang::SmsUnread).arg(unread) : QString();
    m_navigation[1]->setToolTip(tip);
    m_navigation[1]->setAccessibleDescription(tip);
}

void d_mainWindow::saveNumber(const QString& number)
{
    showPhoneDlg();
    m_phone->addNumber(number);
}

// mailbox.dat follows the local messages at exit; without the SMS view they are read from the store.
void d_mainWindow::saveMailbox()
{
    if (m_smsManage) {
        m_smsManage->saveMailbox(false);
        return;
    }
    if (!savingEnabled())
        return;
    SmsStore store(userDataFile(*m_settings));
    StandardTableModel model;
    if (model.loadDB(store))
        model.saveFile();
}

// A card that announces nothing still has its messages read, once a minute.
void d_mainWindow::StartCheckSmsTimer()
{
    m_smsReceiver->startSafetyNet();
}

// "Main Window" and a click on the tray icon act on what the user sees: a window in view goes to the tray,
// a hidden or minimised one comes to the front, on the first use.
void d_mainWindow::showAtStart()
{
    if (m_settings->MinStart == 0) {
        show(); // the services follow its first paint
        return;
    }
    if (trayHostAvailable()) {
        tray()->setVisible(true);
        hide();
    } else {
        showMinimized();
    }
    // Waiting in the tray or the task bar, the window paints nothing: the services start now.
    scheduleServices();
}

void d_mainWindow::scheduleServices()
{
    if (m_servicesStarted)
        return;
    m_servicesStarted = true;
    QTimer::singleShot(0, this, &d_mainWindow::startServices);
}

void d_mainWindow::showOrHideWin()
{
    if (isVisible() && !(windowState() & Qt::WindowMinimized))
        hide();
    else
        bringToFront();
}

void d_mainWindow::saveState()
{
    saveMailbox();
    if (m_trafficMonitor)
        m_trafficMonitor->saveTotals();
}

void d_mainWindow::bringToFront()
{
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void d_mainWindow::exitWin()
{
    close();
}

void d_mainWindow::bringUp(FramedWindow* child, int page)
{
    if (!child)
        return;
    child->move(0, 0);
    child->show();
    // Another view may still be up (the tray opens the statistics over anything): the new one goes on top.
    child->raise();
    child->setWinstat(m_maximised);
    child->setConnected(connectionFlag().load());
    m_settings->pageIndex = page;
}

// A view joins the frame's state (maximised, connection, card) when it is built, as if it had been there.
template <typename View> void d_mainWindow::adopt(View* view)
{
    view->hide();
    connect(view->maximiseLabel(), &d_label::setWin, this, &d_mainWindow::setWinstat);
    connect(view->maximiseLabel(), &d_label::setWin, view, &View::setWinstat);
    view->setConnected(connectionFlag().load());
    showCardStatus(m_presence->status());
}

d_settingWin* d_mainWindow::settingWindow()
{
    if (!m_settingWin) {
        m_settingWin = new d_settingWin(this);
        m_settingWin->setSettings(m_settings.get());
        connect(m_settingWin, &d_settingWin::d_writeSign, this, &d_mainWindow::SignalSavePara);
        adopt(m_settingWin);
    }
    return m_settingWin;
}

smsManage* d_mainWindow::messageWindow()
{
    if (!m_smsManage) {
        adopt(m_smsManage = new smsManage(this, userDataFile(*m_settings), m_smsReceiver));
        connect(m_smsManage, &smsManage::unreadChanged, this, &d_mainWindow::showUnread);
        connect(m_smsManage, &smsManage::saveNumber, this, &d_mainWindow::saveNumber);
        m_smsManage->setCardPresent(m_cardReadyForMessages);
    }
    return m_smsManage;
}

d_phone* d_mainWindow::phoneWindow()
{
    if (!m_phone) {
        adopt(m_phone = new d_phone(this, userDataFile(*m_settings)));
        const auto present = [this](const CardStatus& status) {
            m_phone->setCardPresent(status.state == CardStatus::State::Ready);
        };
        connect(m_presence, &CardPresence::changed, m_phone, present);
        present(m_presence->status());
    }
    return m_phone;
}

connectedState* d_mainWindow::statisticsWindow()
{
    if (!m_connectedState) {
        adopt(m_connectedState = new connectedState(trafficMonitor(), this));
        connect(m_connectedState, &connectedState::settingsChanged, this, &d_mainWindow::SignalSavePara);
    }
    return m_connectedState;
}

TrafficMonitor* d_mainWindow::trafficMonitor()
{
    if (!m_trafficMonitor) {
        m_trafficMonitor = new TrafficMonitor({}, this);
        m_trafficMonitor->setDialogParent(this);
        connect(m_trafficMonitor, &TrafficMonitor::figuresChanged, this, &d_mainWindow::showTrafficInTray);
        connect(m_trafficMonitor, &TrafficMonitor::settingsChanged, this, &d_mainWindow::SignalSavePara);
        connect(m_trafficMonitor, &TrafficMonitor::limitWarning, this, &d_mainWindow::warnOfLimit);
    }
    return m_trafficMonitor;
}

// While connected, the tray's tooltip says the speeds and what the connection moved, in the statistics'
// units; otherwise just the program's name. What is left of the monthly allowances follows, connected or not.
void d_mainWindow::showTrafficInTray(const TrafficFigures& figures, bool linkUp)
{
    QString tip = QStringLiteral("LinkDesk");
    if (linkUp) {
        tip += QStringLiteral("\n%1 %2 (%3)\n%4 %5 (%6)")
                   .arg(langText(Lang::Down), speedText(figures.downSpeed), megabytesText(figures.runDownBytes),
                        langText(Lang::Up), speedText(figures.upSpeed), megabytesText(figures.runUpBytes));
    }
    for (const QString& line : m_trafficMonitor->limitLines())
        tip += u'\n' + line;
    if (tray()->toolTip() != tip)
        m_tray->setToolTip(tip);
}

// A warning of the monthly allowances goes where it does not stop the user's work: a desktop notification,
// or a tray message where a tray shows them, else a box.
void d_mainWindow::warnOfLimit(const QString& text)
{
    if (notifier()->notify(langText(Lang::LimitTitle), text, DesktopNotifier::Urgency::Normal))
        return;
    if (m_tray && m_tray->isVisible() && QSystemTrayIcon::supportsMessages()) {
        m_tray->showMessage(langText(Lang::LimitTitle), text, QSystemTrayIcon::Warning);
        return;
    }
    MessageBox::information(this, langText(Lang::LimitTitle), text);
}

connectingDlg* d_mainWindow::dialDialog()
{
    if (!m_connectingDlg)
        m_connectingDlg = new connectingDlg(this);
    return m_connectingDlg;
}

bool d_mainWindow::event(QEvent* event)
{
    const bool handled = QMainWindow::event(event);
    if (event->type() == QEvent::Paint)
        scheduleServices();
    return handled;
}

// What the first paint does not need starts once it is on the screen (or at once when the window starts in
// the tray): the tray icon, the traffic accounting (it counts from here on; its window is built when opened),
// the card's status, the link watch, the automatic update check when it is due.
void d_mainWindow::startServices()
{
    // The icon, its menu and the desktop's tray objects on the session bus are made here, where the icon
    // shows, and not before the first paint. Without a tray host (a bare X server, a headless run) there is
    // nothing to show the icon in.
    if (!tray()->isVisible() && QSystemTrayIcon::isSystemTrayAvailable())
        m_tray->setVisible(true);
    showUnread(unreadMessages());
#ifdef Q_OS_LINUX
    // What a run killed outright left behind (its pppd, its folder): a walk of /proc the first paint need not
    // wait for. On Windows no process of ours runs beside the program: RAS holds the dial-up connection.
    PppDialler::cleanUpAfterDeadRuns();
#endif
    trafficMonitor();
    m_presence->start();
    m_updateCheck->startIfDue(*m_settings, QDate::currentDate());
    // The start's work is done: what it built and dropped goes back to the system.
    releaseFreedMemory();
}

// A check the server answered starts the period again; one that could not reach it is tried at the next start.
void d_mainWindow::updateChecked(bool answered)
{
    if (!answered)
        return;
    m_settings->date = compactDate(QDate::currentDate());
    SignalSavePara();
}

// A server that offers an unsigned release is either misconfigured or not the project's: the user hears of
// it once per check, and nothing is offered.
void d_mainWindow::warnUntrustedRelease(const QString& text)
{
    if (m_tray && m_tray->isVisible() && QSystemTrayIcon::supportsMessages()) {
        m_tray->showMessage(langText(Lang::UpdateTitle), text, QSystemTrayIcon::Warning);
        return;
    }
    MessageBox::information(this, langText(Lang::UpdateTitle), text);
}

// A newer version is announced, never fetched: a tray message leads to the update page, and without a tray
// the box asks, and the download starts only on Yes.
void d_mainWindow::announceUpdate(const ServerRelease& release)
{
    if (m_tray && m_tray->isVisible() && QSystemTrayIcon::supportsMessages()) {
        m_tray->showMessage(QStringLiteral("LinkDesk"), langText(Lang::UpdateAvailable).arg(release.version));
        connect(m_tray, &QSystemTrayIcon::messageClicked, this, &d_mainWindow::showUpdatePage,
                Qt::SingleShotConnection);
        return;
    }
    const QString installed = installedVersion(dataDirectory(), QCoreApplication::applicationDirPath());
    const QString question =
        langText(Lang::AskUpdateVersions)
            .arg(installed.isEmpty() ? langText(Lang::UpdateNoInstalledVersion) : installed, release.version);
    const auto answer =
        MessageBox::information(this, langText(Lang::UpdateTitle), question, QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    showUpdatePage();
    if (auto* page = qobject_cast<Update*>(m_settingWin->page(SettingsPage::Update)))
        page->downloadRelease(m_settings->URLTxt, release);
}

void d_mainWindow::showUpdatePage()
{
    bringToFront();
    showSetDlg();
    m_settingWin->showPage(SettingsPage::Update);
}

void d_mainWindow::showSetDlg()
{
    bringUp(settingWindow(), 1);
    m_settingWin->d_resh();
}

void d_mainWindow::showSmsDlg()
{
    bringUp(messageWindow(), 2);
}

void d_mainWindow::showPhoneDlg()
{
    bringUp(phoneWindow(), 3);
    m_phone->d_resh();
}

void d_mainWindow::showHelp()
{
    bringUp(statisticsWindow(), 4);
}

// The help button explains the windows; the statistics it used to open are a button of the help.
void d_mainWindow::showHelpWindow()
{
    if (!m_help) {
        m_help = new HelpWindow(this);
        connect(m_help, &HelpWindow::statisticsWanted, this, &d_mainWindow::showHelp);
    }
    m_help->show();
    m_help->raise();
}

UssdWindow* d_mainWindow::showUssdWindow()
{
    if (!m_ussd) {
        const QStringList codes = m_settings->UssdCodes.split(u';', Qt::SkipEmptyParts);
        m_ussd = new UssdWindow(
            codes,
            [this](const QStringList& used) {
                m_settings->UssdCodes = used.join(u';');
                SignalSavePara();
            },
            this);
    }
    m_ussd->show();
    m_ussd->raise();
    m_ussd->activateWindow();
    return m_ussd;
}

void d_mainWindow::hideSetDlg()
{
    if (m_settingWin)
        m_settingWin->hide();
}

void d_mainWindow::showNetConnectDlg()
{
    // Connect is offered only to a card that answers: a dial without one can only fail.
    if (const auto missing = cardMissingForDial(m_presence->status()); missing && !connectionFlag()) {
        MessageBox::information(this, langText(Lang::NoticeTitle),
                                langText(Lang::CardNotReadyToConnect).arg(langText(*missing)));
        return;
    }
    dialDialog()->show();
    if (!connectionFlag().load())
        m_connectingDlg->netDial();
    else
        m_connectingDlg->disDial();
}

void d_mainWindow::showConnectionState(bool connected)
{
    // Every frame's status line follows the connection, the views that are up as well as the main window.
    m_frame->setConnected(connected);
    for (FramedWindow* child : frameChildren())
        child->setConnected(connected);
}

QList<FramedWindow*> d_mainWindow::frameChildren() const
{
    QList<FramedWindow*> out;
    for (FramedWindow* child : {static_cast<FramedWindow*>(m_settingWin), static_cast<FramedWindow*>(m_smsManage),
                                static_cast<FramedWindow*>(m_phone), static_cast<FramedWindow*>(m_connectedState)}) {
        if (child)
            out.append(child);
    }
    return out;
}

// A data link can drop without a hang-up (the network ends it, the card is pulled out); the connection flag
// must not go on claiming a connection then.
void d_mainWindow::checkLink()
{
    if (!connectionFlag() || m_linkCheckBusy || (m_connectingDlg && m_connectingDlg->isBusy()))
        return;
    m_linkCheckBusy = true;
    CardThread::instance().run(
        this, [] { return Card::instance().isLinkUp() ? 1 : 0; },
        [this](int up) {
            m_linkCheckBusy = false;
            if (up || !connectionFlag() || (m_connectingDlg && m_connectingDlg->isBusy()))
                return;
            writeLog(QStringLiteral("the data link went down"));
            m_linkDropped.start();
            connectionFlag() = false;
            notifier()->notify(langText(Lang::NotifyLinkDroppedTitle), langText(Lang::NotifyLinkDropped),
                               DesktopNotifier::Urgency::Critical);
        });
}

void d_mainWindow::deviceChanged(const QString& action, const QString& node)
{
    m_presence->deviceChanged(action, node);
}

// The notice says what the user must do: insert a card, wait for one that does not answer, or give the
// SIM its code on the PIN page; nothing once the card is ready, and on the simulator it says so instead.
// The signal picture of every frame shows the live signal, with the network beside it.
void d_mainWindow::showCardStatus(const CardStatus& status)
{
    using State = CardStatus::State;
    const bool simulated = m_presence->isSimulated();
    noticeCardGone(status);
    askForSimCode(status);
    std::optional<Lang> notice;
    switch (status.state) {
    case State::Unknown:
        break;
    case State::NoCard:
        // The simulator that has ended is no card either.
        notice = Lang::NoDataFoundCardPleaseInsertTheDataCard;
        break;
    case State::NotResponding:
        notice = Lang::CardNotResponding;
        break;
    case State::SimPin:
        notice = Lang::SimNeedsPin;
        break;
    case State::SimPuk:
        notice = Lang::SimNeedsPuk;
        break;
    case State::NoSim:
        notice = Lang::NoSimCard;
        break;
    case State::Ready:
        if (simulated)
            notice = Lang::SimulatedCard;
        break;
    }
    if (simulated && status.state == State::Unknown)
        notice = Lang::SimulatedCard;
    if (notice)
        m_noCard->setText(langText(*notice));
    m_noCard->setVisible(notice.has_value());

    const bool live = status.state == State::Ready;
    const int bars = live ? signalBars(status.rssi) : 0;
    const QString technology = live ? accessTechnologyName(status.accessTechnology) : QString();
    const QString network =
        live ? QStringList{status.operatorName, technology}.join(QLatin1Char(' ')).trimmed() : QString();
    QString tip = bars > 0 ? QStringLiteral("%1 dBm").arg(-113 + 2 * status.rssi) : langText(Lang::NoSignal);
    if (!network.isEmpty())
        tip = network + QStringLiteral(", ") + tip;
    m_frame->setSignal(bars, network, tip);
    for (FramedWindow* child : frameChildren())
        child->setSignal(bars, network, tip);
}

// A card pulled out (or a simulator ended) under a standing link takes the link with it; the user hears why
// the connection ended instead of finding it gone.
void d_mainWindow::noticeCardGone(const CardStatus& status)
{
    using State = CardStatus::State;
    const bool answering =
        status.state != State::Unknown && status.state != State::NoCard && status.state != State::NotResponding;
    const bool wasConnected =
        connectionFlag() || (m_linkDropped.isValid() && m_linkDropped.elapsed() < LinkDropGraceMs);
    const bool gone = m_cardAnswering && !answering && status.state != State::Unknown;
    m_cardAnswering = answering;
    if (!gone || !wasConnected)
        return;
    writeLog(LogLevel::Warning, QStringLiteral("the card went away while connected"));
    m_linkDropped.invalidate();
    connectionFlag() = false;
    MessageBox::information(this, langText(Lang::NoticeTitle), langText(Lang::CardGoneWhileConnected));
}

// A locked SIM is asked for its code in a dialog, with the attempts left, instead of only a notice that
// points to the settings. The card never gets a code the user did not type.
void d_mainWindow::askForSimCode(const CardStatus& status)
{
    using State = CardStatus::State;
    const int state = int(status.state);
    if (status.state != State::SimPin && status.state != State::SimPuk) {
        if (status.state != State::Unknown)
            m_promptedFor = state;
        if (m_pinPrompt && status.state == State::Ready)
            m_pinPrompt->reject(); // opened elsewhere, on the PIN page say
        return;
    }
    const auto kind = status.state == State::SimPin ? PinPrompt::Kind::Pin : PinPrompt::Kind::Puk;
    if (m_pinPrompt && m_pinPrompt->kind() != kind)
        m_pinPrompt->reject(); // the last PIN attempt went: the PUK is asked for now
    if (m_promptedFor == state)
        return;
    m_promptedFor = state;
    CardThread::instance().run(
        this, [kind] { return PinPrompt::attemptsOnCard(kind); },
        [this, kind, state](int left) {
            if (m_pinPrompt || int(m_presence->status().state) != state)
                return;
            m_pinPrompt = new PinPrompt(kind, left, this);
            m_pinPrompt->setAttribute(Qt::WA_DeleteOnClose);
            connect(m_pinPrompt, &PinPrompt::unlocked, m_presence, &CardPresence::refresh);
            m_pinPrompt->open();
        });
}

void d_mainWindow::mousePressEvent(QMouseEvent* event)
{
    m_dragOffset = event->globalPosition().toPoint() - pos();
    m_dragging = true;
    QMainWindow::mousePressEvent(event);
}

void d_mainWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging)
        move(event->globalPosition().toPoint() - m_dragOffset);
    QMainWindow::mouseMoveEvent(event);
}

void d_mainWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange && m_frame) {
        m_frame->retranslate();
        m_noCard->setText(retranslated(m_noCard->text()));
        m_ussdLink->setText(langText(Lang::UssdLink));
        for (QAction* action : m_trayActions) {
            if (action) // none before the tray is made
                action->setText(retranslated(action->text()));
        }
    }
    QMainWindow::changeEvent(event);
}

void d_mainWindow::mouseReleaseEvent(QMouseEvent* event)
{
    m_dragging = false;
    QMainWindow::mouseReleaseEvent(event);
}

void d_mainWindow::SignalReadPara()
{
    loadSettings(*m_store, *m_settings);
}

void d_mainWindow::SignalSavePara()
{
    saveSettings(*m_store, *m_settings);
}

void d_mainWindow::initLang()
{
    ::initLang();
}
