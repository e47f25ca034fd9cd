// links: cardsuite_card cardsuite_core
#include "RasDialler.h"
#include "devcommand.h"

#include <raserror.h>

#include <QElapsedTimer>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cwchar>
#include <mutex>
#include <thread>
#include <vector>

// The RAS dialler against a fake of RAS: Wine has no working RAS, and a real one would need a modem.
namespace {

// The single call handle the fake hands out. getConnectStatus, hangUp and connectionNotification
// accept no other.
const HRASCONN kCall = reinterpret_cast<HRASCONN>(quintptr(0x5150));

// Plays RAS: a dial's notices come from a thread of its own, as RAS sends them; the call's state machine
// ends a while after RasHangUp, as RAS's does.
class FakeRas
{
public:
    DWORD entryError = ERROR_SUCCESS; // RasSetEntryPropertiesW's answer
    DWORD dialError = ERROR_SUCCESS;  // RasDialW's own answer
    DWORD callError = ERROR_SUCCESS;  // the error the notifier reports; 0: the call connects
    bool callEnds = true;             // false: the notifier never tells an end (a network that never answers)
    int hangUpLingerMs = 300;         // how long the call still exists after RasHangUp

    // The last entry given to setEntryProperties, stored even when entryError refuses it.
    RASENTRYW entry{};
    // Set by setEntryDialParams; dialParams below is what dial was given.
    RASDIALPARAMSW storedParams{};
    RASDIALPARAMSW dialParams{};
    // The notifier type dial was called with.
    DWORD notifierType = 0;
    // Atomic because the test reads them while the fake's threads may still be running.
    std::atomic_int hangUps{0};
    std::atomic_int dials{0};
    // The event the dialler gave connectionNotification. dropCall sets it, and so does the end of
    // a hang-up.
    HANDLE dropEvent = nullptr;

    // Joins every notifier and linger thread so none runs on a destroyed fake.
    ~FakeRas() { joinAll(); }

    void joinAll()
    {
        for (std::thread& t : m_threads)
            t.join();
        m_threads.clear();
    }

    // The network ends the call: RAS sets the event RasConnectionNotification was given.
    void dropCall()
    {
        // The call is marked gone before the event is set, so the dialler, once woken, finds no
        // call left.
        m_alive = false;
        SetEvent(dropEvent);
    }

    bool callExists() const { return m_alive; }

    // Every function captures this, so the fake must outlive the dialler. Each test declares the
    // FakeRas before the RasDialler, so the dialler is destroyed first.
    RasApi api()
    {
        RasApi api;
        // Two modems, with the card's on COM12. The requests name the port as "\\.\COM12", and the
        // entry must still pick "Card Modem".
        api.installedModems = [] {
            return QList<InstalledModem>{{QStringLiteral("Other Modem"), QStringLiteral("COM3")},
                                         {QStringLiteral("Card Modem"), QStringLiteral("COM12")}};
        };
        // A two-step size protocol. A null buffer gets ERROR_BUFFER_TOO_SMALL with the needed
        // size. A buffer that is too small, or whose first dwSize is not set, gets
        // ERROR_INVALID_SIZE. Otherwise three devices are filled: one VPN and two modems.
        api.enumDevices = [](LPRASDEVINFOW devices, LPDWORD bytes, LPDWORD count) -> DWORD {
            const wchar_t* names[][2] = {
                {L"vpn", L"WAN Miniport (PPTP)"}, {L"modem", L"Other Modem"}, {L"modem", L"Card Modem"}};
            const DWORD needed = sizeof(RASDEVINFOW) * 3;
            if (!devices || *bytes < needed || devices[0].dwSize != sizeof(RASDEVINFOW)) {
                *bytes = needed;
                return devices ? DWORD(ERROR_INVALID_SIZE) : DWORD(ERROR_BUFFER_TOO_SMALL);
            }
            for (int i = 0; i < 3; ++i) {
                wcscpy(devices[i].szDeviceType, names[i][0]);
                wcscpy(devices[i].szDeviceName, names[i][1]);
            }
            *count = 3;
            return ERROR_SUCCESS;
        };
        // Accepts only the default phone book (null), the entry "cardsuite" and the full RASENTRYW
        // size; anything else is ERROR_INVALID_PARAMETER.
        api.setEntryProperties = [this](LPCWSTR book, LPCWSTR name, LPRASENTRYW e, DWORD size, LPBYTE, DWORD) {
            if (book || QString::fromWCharArray(name) != QStringLiteral("cardsuite") || size != sizeof(RASENTRYW))
                return DWORD(ERROR_INVALID_PARAMETER);
            entry = *e;
            return entryError;
        };
        // A dialler asking to remove the stored password is refused.
        api.setEntryDialParams = [this](LPCWSTR, LPRASDIALPARAMSW p, BOOL removePassword) {
            storedParams = *p;
            return removePassword ? DWORD(ERROR_INVALID_PARAMETER) : DWORD(ERROR_SUCCESS);
        };
        api.dial = [this](LPRASDIALEXTENSIONS, LPCWSTR, LPRASDIALPARAMSW p, DWORD type, LPVOID notifier,
                          LPHRASCONN call) { return dial(p, type, notifier, call); };
        // Once the call has ended the handle is invalid. Until the notifier has told success the
        // call stays at RASCS_ConnectDevice.
        api.getConnectStatus = [this](HRASCONN call, LPRASCONNSTATUSW status) {
            if (call != kCall || !m_alive)
                return DWORD(ERROR_INVALID_HANDLE);
            status->rasconnstate = m_connected ? RASCS_Connected : RASCS_ConnectDevice;
            return DWORD(ERROR_SUCCESS);
        };
        api.hangUp = [this](HRASCONN call) { return hangUp(call); };
        // The event is recorded whatever the answer. Success needs the fake's call and exactly
        // RASCN_Disconnection.
        api.connectionNotification = [this](HRASCONN call, HANDLE event, DWORD flags) {
            dropEvent = event;
            return call == kCall && flags == RASCN_Disconnection ? DWORD(ERROR_SUCCESS)
                                                                 : DWORD(ERROR_INVALID_PARAMETER);
        };
        return api;
    }

private:
    // Hands out kCall before checking dialError, so even a refused dial leaves the dialler holding
    // a handle; the failures test expects that call to be hung up. The notifier thread tells
    // OpenPort, waits 50 ms, then tells Connected with error 0, or Authenticate with callError.
    // When callEnds is false it stops after the first notice, and the dial never finishes on its
    // own.
    DWORD dial(LPRASDIALPARAMSW p, DWORD type, LPVOID notifier, LPHRASCONN call)
    {
        ++dials;
        dialParams = *p;
        notifierType = type;
        *call = kCall;
        if (dialError != ERROR_SUCCESS)
            return dialError;
        m_alive = true;
        m_connected = false;
        const auto notice = reinterpret_cast<RASDIALFUNC2>(notifier);
        const ULONG_PTR id = p->dwCallbackId;
        m_threads.emplace_back([this, notice, id] {
            notice(id, 1, kCall, WM_RASDIALEVENT, RASCS_OpenPort, 0, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (!callEnds)
                return;
            // m_connected is set before the notice so that getConnectStatus already agrees when
            // the dialler acts on it.
            m_connected = callError == ERROR_SUCCESS;
            notice(id, 1, kCall, WM_RASDIALEVENT, m_connected ? RASCS_Connected : RASCS_Authenticate, callError, 0);
        });
        return ERROR_SUCCESS;
    }

    // m_connected drops at once, but the call lives on for hangUpLingerMs. Then it is marked gone
    // and dropEvent is set. The dialler must wait for that end, and must not count it as a drop.
    DWORD hangUp(HRASCONN call)
    {
        if (call != kCall)
            return DWORD(ERROR_INVALID_HANDLE);
        ++hangUps;
        m_connected = false;
        const int linger = hangUpLingerMs;
        m_threads.emplace_back([this, linger] {
            std::this_thread::sleep_for(std::chrono::milliseconds(linger));
            m_alive = false;
            if (dropEvent)
                SetEvent(dropEvent);
        });
        return ERROR_SUCCESS;
    }

    // Shared between the test thread, the notifier threads and the linger threads.
    std::atomic_bool m_alive{false};
    std::atomic_bool m_connected{false};
    std::vector<std::thread> m_threads;
};

// A fixed profile with a fixed APN and login; only the authentication type and the PDP type vary.
DialRequest request(int authType = DialAuthPapOrChap, const QString& pdpType = QStringLiteral("IP"))
{
    DialRequest r;
    r.modemPort = QStringLiteral("\\\\.\\COM12");
    r.number = QStringLiteral("*99#");
    r.profile.autoApn = false;
    r.profile.apn = QStringLiteral("internet");
    r.profile.user = QStringLiteral("web");
    r.profile.password = QStringLiteral("s3cret");
    r.profile.authType = authType;
    r.profile.pdpType = pdpType;
    return r;
}

} // namespace

class tst_rasdialler : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void entryFromTheProfile_data();
    void entryFromTheProfile();
    void dialsTheCardsModemWithTheLogin();
    void failures_data();
    void failures();
    void requestsRasCannotDial_data();
    void requestsRasCannotDial();
    void hangUpWaitsUntilTheCallIsGone();
    void dropIsToldOnce();
    void cancelEndsADialUnderWay();
    void cancelWithEndLinkHangsUp();

private:
    // The handle addLinkDownListener returns, passed back in cleanup.
    int m_token = 0;
    // Counts link-down notices. It is atomic because the listener can be called from a thread
    // other than the test's.
    std::atomic_int m_linkDowns{0};
};

// QTest runs init before each test function and each data row, so every case counts its own
// notices.
void tst_rasdialler::init()
{
    m_linkDowns = 0;
    m_token = addLinkDownListener([this] { ++m_linkDowns; });
}

void tst_rasdialler::cleanup()
{
    removeLinkDownListener(m_token);
}

void tst_rasdialler::entryFromTheProfile_data()
{
    QTest::addColumn<int>("authType");
    QTest::addColumn<QString>("pdpType");
    QTest::addColumn<DWORD>("authFlags");
    QTest::addColumn<DWORD>("protocols");
    const DWORD ipv6 = 0x8;
    // The authentication type maps to RASEO_Require flags and the PDP type to dwfNetProtocols. PAP
    // or CHAP sets both flags; IPV4V6 sets both protocol bits.
    QTest::newRow("PAP or CHAP, IPv4") << int(DialAuthPapOrChap) << "IP" << DWORD(RASEO_RequirePAP | RASEO_RequireCHAP)
                                       << DWORD(RASNP_Ip);
    QTest::newRow("PAP only") << int(DialAuthPap) << "IP" << DWORD(RASEO_RequirePAP) << DWORD(RASNP_Ip);
    QTest::newRow("CHAP only") << int(DialAuthChap) << "IP" << DWORD(RASEO_RequireCHAP) << DWORD(RASNP_Ip);
    // Without a login, no authentication protocol is required at all.
    QTest::newRow("no login: no protocol required") << int(DialAuthNone) << "IP" << DWORD(0) << DWORD(RASNP_Ip);
    QTest::newRow("IPv6 only") << int(DialAuthPapOrChap) << "IPV6" << DWORD(RASEO_RequirePAP | RASEO_RequireCHAP)
                               << ipv6;
    QTest::newRow("dual stack") << int(DialAuthPapOrChap) << "IPV4V6" << DWORD(RASEO_RequirePAP | RASEO_RequireCHAP)
                                << DWORD(RASNP_Ip | ipv6);
}

void tst_rasdialler::entryFromTheProfile()
{
    QFETCH(int, authType);
    QFETCH(QString, pdpType);
    QFETCH(DWORD, authFlags);
    QFETCH(DWORD, protocols);
    FakeRas ras;
    RasDialler d(ras.api());
    QCOMPARE(d.connect(request(authType, pdpType)), int(DEV_OK));
    // Covers every RASEO_Require flag, so a stray flag beyond the expected ones fails the
    // comparison.
    const DWORD authMask = RASEO_RequirePAP | RASEO_RequireCHAP | RASEO_RequireMsCHAP | RASEO_RequireMsCHAP2 |
                           RASEO_RequireEAP | RASEO_RequireSPAP;
    QCOMPARE(ras.entry.dwSize, DWORD(sizeof(RASENTRYW)));
    QCOMPARE(ras.entry.dwfOptions & authMask, authFlags);
    // Every entry routes default traffic over the link.
    QVERIFY(ras.entry.dwfOptions & RASEO_RemoteDefaultGateway);
    QCOMPARE(ras.entry.dwfNetProtocols, protocols);
    QCOMPARE(ras.entry.dwFramingProtocol, DWORD(RASFP_Ppp));
    QCOMPARE(ras.entry.dwType, DWORD(RASET_Phone));
    QCOMPARE(QString::fromWCharArray(ras.entry.szDeviceType), QStringLiteral("modem"));
    // The modem on the card's port, not the other one: the registry ties the name to COM12.
    QCOMPARE(QString::fromWCharArray(ras.entry.szDeviceName), QStringLiteral("Card Modem"));
    QCOMPARE(QString::fromWCharArray(ras.entry.szLocalPhoneNumber), QStringLiteral("*99#"));
    // Ends the call so that the fake's threads finish before it is destroyed.
    QCOMPARE(d.hangUp(), int(DEV_OK));
}

void tst_rasdialler::dialsTheCardsModemWithTheLogin()
{
    FakeRas ras;
    RasDialler d(ras.api());
    DialRequest r = request();
    r.number = QStringLiteral("*99***1#");
    QVERIFY(!d.isUp());
    QCOMPARE(d.connect(r), int(DEV_OK));
    QVERIFY(d.isUp());
    QCOMPARE(QString::fromWCharArray(ras.storedParams.szEntryName), QStringLiteral("cardsuite"));
    QCOMPARE(QString::fromWCharArray(ras.storedParams.szUserName), QStringLiteral("web"));
    QCOMPARE(QString::fromWCharArray(ras.storedParams.szPassword), QStringLiteral("s3cret"));
    QCOMPARE(QString::fromWCharArray(ras.dialParams.szPhoneNumber), QStringLiteral("*99***1#"));
    QCOMPARE(QString::fromWCharArray(ras.entry.szLocalPhoneNumber), QStringLiteral("*99***1#"));
    // The fake calls the notifier as a RASDIALFUNC2, so the dialler must pass type 2.
    QCOMPARE(ras.notifierType, DWORD(2));
    // A second connect while the link stands is answered by the link that is there.
    QCOMPARE(d.connect(r), int(DEV_OK));
    // The second connect did not dial again.
    QCOMPARE(ras.dials.load(), 1);
    QCOMPARE(d.hangUp(), int(DEV_OK));
    QVERIFY(!d.isUp());
    // A hang-up the dialler made itself is not told as a link going down.
    QCOMPARE(m_linkDowns.load(), 0);
}

void tst_rasdialler::failures_data()
{
    // An error reaches the dialler from one of three places: the entry's answer, RasDialW's own
    // answer, or the notifier's final notice. Each row sets one of them, and the result is the
    // dialler's code for it.
    QTest::addColumn<DWORD>("entryError");
    QTest::addColumn<DWORD>("dialError");
    QTest::addColumn<DWORD>("callError");
    QTest::addColumn<int>("result");
    const DWORD ok = ERROR_SUCCESS;
    QTest::newRow("691 login refused") << ok << ok << DWORD(ERROR_AUTHENTICATION_FAILURE) << int(DEV_ERR_AUTH_FAILED);
    QTest::newRow("678 no answer") << ok << ok << DWORD(ERROR_NO_ANSWER) << int(DEV_ERR_NO_CARRIER);
    QTest::newRow("680 no dial tone") << ok << ok << DWORD(ERROR_NO_DIALTONE) << int(DEV_ERR_NO_CARRIER);
    QTest::newRow("651 the modem said ERROR") << ok << ok << DWORD(ERROR_FROM_DEVICE) << int(DEV_ERR_NO_CARRIER);
    QTest::newRow("602 port open elsewhere") << ok << DWORD(ERROR_PORT_ALREADY_OPEN) << ok << int(DEV_ERR_PORT_BUSY);
    QTest::newRow("633 port not available") << ok << ok << DWORD(ERROR_PORT_NOT_AVAILABLE) << int(DEV_ERR_PORT_BUSY);
    QTest::newRow("797 modem vanished") << ok << ok << DWORD(ERROR_CONNECTING_DEVICE_NOT_FOUND)
                                        << int(DEV_ERR_CARD_GONE);
    QTest::newRow("692 modem failed") << ok << ok << DWORD(ERROR_PORT_OR_DEVICE) << int(DEV_ERR_CARD_GONE);
    QTest::newRow("631 user ended it") << ok << ok << DWORD(ERROR_USER_DISCONNECTION) << int(DEV_ERR_CANCELLED);
    QTest::newRow("734 PPP ended") << ok << ok << DWORD(ERROR_PPP_LCP_TERMINATED) << int(DEV_ERR_LINK_FAILED);
    QTest::newRow("entry refused: no rights") << DWORD(ERROR_ACCESS_DENIED) << ok << ok << int(DEV_ERR_PERMISSION);
}

// Each failure ends RAS's call (RasHangUp, waited for) so the modem port is free for the next dial.
void tst_rasdialler::failures()
{
    QFETCH(DWORD, entryError);
    QFETCH(DWORD, dialError);
    QFETCH(DWORD, callError);
    QFETCH(int, result);
    FakeRas ras;
    ras.entryError = entryError;
    ras.dialError = dialError;
    ras.callError = callError;
    // A short linger keeps each row quick, while connect still has to wait for the call to end.
    ras.hangUpLingerMs = 20;
    RasDialler d(ras.api());
    QCOMPARE(d.connect(request()), result);
    QVERIFY(!d.isUp());
    // A refused entry stops before any dial, so there is nothing to hang up. A dial refused by
    // RasDialW is still hung up, because the fake handed out kCall.
    QCOMPARE(ras.hangUps.load(), entryError == ERROR_SUCCESS ? 1 : 0);
    // connect returned only after the call was gone, which leaves the modem port free.
    QVERIFY(!ras.callExists());
    QCOMPARE(m_linkDowns.load(), 0);
}

void tst_rasdialler::requestsRasCannotDial_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("autoApn");
    QTest::addColumn<bool>("rasComplete");
    QTest::addColumn<int>("result");
    // Each row is refused before RAS is asked to dial: a TCP port, a COM port with no installed
    // modem, an incomplete RAS, or an APN not yet chosen.
    QTest::newRow("a network-shared port") << "tcp:127.0.0.1:5000" << false << true << int(DEV_ERR_NOT_SUPPORTED);
    QTest::newRow("no modem installed on the port") << "COM9" << false << true << int(DEV_ERR_NO_DIALLER);
    QTest::newRow("rasapi32 lacks a function") << "COM12" << false << false << int(DEV_ERR_NO_DIALLER);
    QTest::newRow("an APN still to look up") << "COM12" << true << true << int(DEV_ERR_BAD_ARGUMENT);
}

void tst_rasdialler::requestsRasCannotDial()
{
    QFETCH(QString, port);
    QFETCH(bool, autoApn);
    QFETCH(bool, rasComplete);
    QFETCH(int, result);
    FakeRas ras;
    RasApi api = ras.api();
    // One missing function stands for a rasapi32 that lacks it.
    if (!rasComplete)
        api.connectionNotification = nullptr;
    RasDialler d(api);
    DialRequest r = request();
    r.modemPort = port;
    r.profile.autoApn = autoApn;
    QCOMPARE(d.connect(r), result);
    QCOMPARE(ras.dials.load(), 0);
}

void tst_rasdialler::hangUpWaitsUntilTheCallIsGone()
{
    FakeRas ras;
    ras.hangUpLingerMs = 400;
    RasDialler d(ras.api());
    QCOMPARE(d.connect(request()), int(DEV_OK));
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(d.hangUp(), int(DEV_OK));
    QVERIFY(!ras.callExists()); // the port is free once hangUp() returns
    // The 400 ms linger with 50 ms of slack shows hangUp blocked until the call had ended.
    QVERIFY2(timer.elapsed() >= 350, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(ras.hangUps.load(), 1);
    // With no call left, a second hangUp succeeds without calling RAS.
    QCOMPARE(d.hangUp(), int(DEV_OK)); // nothing left to hang up
    QCOMPARE(ras.hangUps.load(), 1);
    // The linger thread sets dropEvent just after marking the call gone. Joining it ensures that
    // event was set before the count is checked.
    ras.joinAll();
    QCOMPARE(m_linkDowns.load(), 0); // our own hang-up is no drop
}

void tst_rasdialler::dropIsToldOnce()
{
    FakeRas ras;
    ras.hangUpLingerMs = 20;
    RasDialler d(ras.api());
    QCOMPARE(d.connect(request()), int(DEV_OK));
    // connect registered for the disconnection notice.
    QVERIFY(ras.dropEvent);
    ras.dropCall();
    // The notice comes from another thread, so the count is polled for up to 3 s.
    QTRY_COMPARE_WITH_TIMEOUT(m_linkDowns.load(), 1, 3000);
    QVERIFY(!d.isUp());
    QCOMPARE(d.hangUp(), int(DEV_OK));
    // Time for a second notice to appear if hangUp wrongly produced one.
    QTest::qWait(100);
    QCOMPARE(m_linkDowns.load(), 1);
    // The dialler dials again after a drop.
    QCOMPARE(d.connect(request()), int(DEV_OK));
    QVERIFY(d.isUp());
    QCOMPARE(d.hangUp(), int(DEV_OK));
    QCOMPARE(m_linkDowns.load(), 1);
}

void tst_rasdialler::cancelEndsADialUnderWay()
{
    FakeRas ras;
    ras.callEnds = false;
    ras.hangUpLingerMs = 20;
    // With 20000 passed to the dialler and a call that never ends, only the cancel at 200 ms can
    // bring connect back within the 5 s checked below.
    RasDialler d(ras.api(), 20000);
    std::thread canceller([&d] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // Called from another thread while connect is blocked in the dial.
        d.cancel(false);
    });
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(d.connect(request()), int(DEV_ERR_CANCELLED));
    canceller.join();
    QVERIFY(timer.elapsed() < 5000);
    // The dial under way was hung up once, and its end waited for.
    QCOMPARE(ras.hangUps.load(), 1);
    QVERIFY(!ras.callExists());
    // The request holds until cleared: a dial that comes after it does not start.
    QCOMPARE(d.connect(request()), int(DEV_ERR_CANCELLED));
    QCOMPARE(ras.dials.load(), 1);
    // Clearing the cancel and letting calls end again allows the next dial to connect.
    d.clearCancel();
    ras.callEnds = true;
    QCOMPARE(d.connect(request()), int(DEV_OK));
    QCOMPARE(d.hangUp(), int(DEV_OK));
}

void tst_rasdialler::cancelWithEndLinkHangsUp()
{
    FakeRas ras;
    ras.hangUpLingerMs = 20;
    RasDialler d(ras.api());
    QCOMPARE(d.connect(request()), int(DEV_OK));
    // cancel(false) leaves a link that is already up alone; cancel(true) hangs it up.
    d.cancel(false);
    QVERIFY(d.isUp()); // a standing link is left alone
    d.cancel(true);
    QCOMPARE(ras.hangUps.load(), 1);
    QVERIFY(!d.isUp());
    // The hang-up lingers 20 ms, so the end of the call is polled for.
    QTRY_VERIFY_WITH_TIMEOUT(!ras.callExists(), 3000);
    QTest::qWait(100);
    // Only a drop the dialler did not ask for is told as a link going down.
    QCOMPARE(m_linkDowns.load(), 0); // asked for, so no drop
    d.clearCancel();
}

QTEST_GUILESS_MAIN(tst_rasdialler)
#include "tst_rasdialler.moc"
