#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>

#include <memory>

struct AppSettings;
class d_setINI;
class d_label;
class LinkLabel;
class d_settingWin;
class d_phone;
class d_thread;
class smsManage;
class SmsReceiver;
struct ArrivalReport;
class connectedState;
class TrafficMonitor;
class connectingDlg;
class AutoUpdateCheck;
class HelpWindow;
class UssdWindow;
class CardPresence;
struct CardStatus;
struct ServerRelease;
class DesktopNotifier;
class DeviceMonitor;
class FramedWindow;
class PinPrompt;
struct TrafficFigures;
class QAction;
class QLabel;
class QMenu;
class QSystemTrayIcon;
class QTimer;
class WindowFrame;

// The program's one top-level window: a picture with six large buttons, the frame and the footer. It owns
// the settings record and store and every other window, which it brings up over itself one at a time.
class d_mainWindow : public QMainWindow
{
    Q_OBJECT
public:
    // A card found gone this soon after its link dropped took the link with it.
    static constexpr int LinkDropGraceMs = 6000;

    explicit d_mainWindow(QWidget* parent = nullptr);
    ~d_mainWindow() override;

    // Which view is up: 0 main, 1 settings, 2 messages, 3 phone book, 4 statistics.
    int pageIndex() const;
    bool isMaximised() const;

    // The views, each built on first use.
    d_settingWin* settingWindow();
    smsManage* messageWindow();
    d_phone* phoneWindow();
    connectedState* statisticsWindow();
    // The traffic accounting: it runs from the first paint on, whether the statistics window is built or not.
    TrafficMonitor* trafficMonitor();
    connectingDlg* dialDialog();
    QSystemTrayIcon* trayIcon() { return tray(); }
    DeviceMonitor* deviceMonitor() const { return m_deviceMonitor; }
    CardPresence* cardPresence() const { return m_presence; }
    AutoUpdateCheck* updateCheck() const { return m_updateCheck; }
    HelpWindow* helpWindow() const { return m_help; }
    UssdWindow* ussdWindow() const { return m_ussd; }
    // The desktop's notifications, made at first use (it opens the session bus).
    DesktopNotifier* notifier();

signals:
    void setStat(bool);

public slots:
    // Clears the connection flag when the data link has dropped on its own; the link watch calls it.
    void checkLink();
    // Writes what the program keeps between runs (the traffic totals), for an exit that cannot wait for
    // the windows' own destruction.
    void saveState();
    // Shows the window in front, from wherever it was (hidden to the tray, minimised): a second start of
    // the program asks for this.
    void bringToFront();
    // The first showing at start: minimised to the tray when "Minimize on startup procedure" is on (to the
    // task bar where no tray exists), else the window.
    void showAtStart();
    void checkNewSms();
    void StartCheckSmsTimer();
    void setWinstat(bool maximised);
    void showOrHideWin();
    void exitWin();
    void showSetDlg();
    void showSmsDlg();
    void showPhoneDlg();
    void showNetConnectDlg();
    void showHelp();
    void showHelpWindow();
    // The service codes (USSD) window, made at first use.
    UssdWindow* showUssdWindow();
    void hideSetDlg();
    void SignalReadPara();
    void SignalSavePara();
    void initLang();

protected:
    bool event(QEvent* event) override;
    // A language change (the general settings page) sets the window's texts again.
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void openSettingFiles();
    void buildFrame();
    // The tray icon and its menu, made at their first use.
    QSystemTrayIcon* tray();
    void buildTray();
    void layoutNavigation(bool maximised);
    void bringUp(FramedWindow* child, int page);
    void showConnectionState(bool connected);
    void deviceChanged(const QString& action, const QString& node);
    void showCardStatus(const CardStatus& status);
    void noticeCardGone(const CardStatus& status);
    void askForSimCode(const CardStatus& status);
    void cardForMessages(const CardStatus& status);
    void messagesLooked(const ArrivalReport& report);
    int unreadMessages();
    void saveMailbox();
    void announceMessages(const ArrivalReport& report);
    bool notifyMessages(const ArrivalReport& report);
    // A notification's default action: "sms:ID" opens the message window on that message.
    void openNotified(const QString& target);
    void showUnread(int unread);
    void saveNumber(const QString& number);
    QList<FramedWindow*> frameChildren() const;
    template <typename View> void adopt(View* view);
    void scheduleServices();
    void startServices();
    void updateChecked(bool answered);
    void announceUpdate(const ServerRelease& release);
    void warnUntrustedRelease(const QString& text);
    void showTrafficInTray(const TrafficFigures& figures, bool linkUp);
    void warnOfLimit(const QString& text);
    void showUpdatePage();

    std::unique_ptr<WindowFrame> m_frame;
    d_label* m_navigation[6] = {};
    QLabel* m_noCard = nullptr;
    LinkLabel* m_ussdLink = nullptr;
    QAction* m_trayActions[4] = {};
    QMenu* m_trayMenu = nullptr;
    QSystemTrayIcon* m_tray = nullptr;
    bool m_cardReadyForMessages = false;
    // Whether the card answered at its last status: a card that stops answering while connected is told.
    bool m_cardAnswering = false;
    // When the link watch last found the link down on its own; the card's status may follow a moment later.
    QElapsedTimer m_linkDropped;
    // The SIM's code is asked for once each time the card reports it locked; a Cancel stands until then.
    QPointer<PinPrompt> m_pinPrompt;
    int m_promptedFor = -1;
    SmsReceiver* m_smsReceiver = nullptr;
    bool m_storeFailureSaid = false;
    QPoint m_dragOffset;
    bool m_dragging = false;
    d_settingWin* m_settingWin = nullptr;
    smsManage* m_smsManage = nullptr;
    d_phone* m_phone = nullptr;
    connectedState* m_connectedState = nullptr;
    TrafficMonitor* m_trafficMonitor = nullptr;
    connectingDlg* m_connectingDlg = nullptr;
    d_thread* m_statusWorker = nullptr;
    DeviceMonitor* m_deviceMonitor = nullptr;
    CardPresence* m_presence = nullptr;
    AutoUpdateCheck* m_updateCheck = nullptr;
    HelpWindow* m_help = nullptr;
    UssdWindow* m_ussd = nullptr;
    DesktopNotifier* m_notifier = nullptr;
    bool m_linkCheckBusy = false;
    bool m_servicesStarted = false;
    std::unique_ptr<d_setINI> m_store;
    bool m_maximised = false;
    std::unique_ptr<AppSettings> m_settings;
};
