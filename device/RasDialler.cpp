#include "RasDialler.h"

#include "CardTerms.h"
#include "Log.h"
#include "devcommand.h"

#include <raserror.h>

#include <QDeadlineTimer>

#include <utility>
#include <vector>

namespace {

// ras.h of Windows Vista and later; the older headers lack it.
constexpr DWORD kRasNpIpv6 = 0x00000008;
constexpr DWORD kNotifierRasDialFunc2 = 2;
// After RasHangUp the connection's state machine still runs: RasGetConnectStatus is asked at this pace
// until it no longer knows the handle, the one sign RAS gives that the port is free again.
constexpr DWORD kHangUpStepMs = 50;

template <std::size_t N> bool copyText(const QString& text, WCHAR (&field)[N])
{
    if (text.size() >= qsizetype(N))
        return false;
    std::fill(std::begin(field), std::end(field), WCHAR(0));
    std::copy(text.utf16(), text.utf16() + text.size(), field);
    return true;
}

QString fieldText(const WCHAR* field)
{
    return QString::fromWCharArray(field);
}

// "\\.\COM12" and "COM12" name the same port; the registry says "COM12".
QString barePort(const QString& port)
{
    return port.startsWith(QLatin1String("\\\\.\\")) ? port.mid(4) : port;
}

// The profile's authentication (Profile.ini "authType") as RAS's protocol choice. With none of the
// RASEO_Require* flags RAS answers whatever the network asks; a profile without a login then sends an empty
// one, which a network that wants none never asks for.
DWORD authOptions(int authType)
{
    switch (authType) {
    case DialAuthPap:
        return RASEO_RequirePAP;
    case DialAuthChap:
        return RASEO_RequireCHAP;
    case DialAuthNone:
        return 0;
    default:
        return RASEO_RequirePAP | RASEO_RequireCHAP;
    }
}

DWORD netProtocols(const QString& pdpType)
{
    if (pdpType == QLatin1String(PdpIpv6))
        return kRasNpIpv6;
    if (pdpType == QLatin1String(PdpIpv4v6))
        return RASNP_Ip | kRasNpIpv6;
    return RASNP_Ip;
}

void logRas(const QString& what, DWORD error)
{
    writeLog(QStringLiteral("RAS: %1 failed with error %2").arg(what).arg(error));
}

} // namespace

bool RasApi::complete() const
{
    return enumDevices && setEntryProperties && setEntryDialParams && dial && getConnectStatus && hangUp &&
           connectionNotification && installedModems;
}

int rasResult(DWORD error)
{
    switch (error) {
    case ERROR_SUCCESS:
        return DEV_OK;
    case ERROR_AUTHENTICATION_FAILURE: // 691
    case ERROR_NO_DIALIN_PERMISSION:   // 649: the account may not dial in
        return DEV_ERR_AUTH_FAILED;
    case ERROR_NO_ANSWER:            // 678
    case ERROR_NO_DIALTONE:          // 680
    case ERROR_LINE_BUSY:            // 676
    case ERROR_FROM_DEVICE:          // 651: the modem answered ERROR or NO CARRIER to the dial
    case ERROR_PORT_DISCONNECTED:    // 619
    case ERROR_DISCONNECTION:        // 628
    case ERROR_REMOTE_DISCONNECTION: // 629
        return DEV_ERR_NO_CARRIER;
    case ERROR_PORT_ALREADY_OPEN:  // 602
    case ERROR_PORT_NOT_AVAILABLE: // 633: another program holds the modem port
        return DEV_ERR_PORT_BUSY;
    case ERROR_CONNECTING_DEVICE_NOT_FOUND: // 797
    case ERROR_PORT_OR_DEVICE:              // 692
    case ERROR_HARDWARE_FAILURE:            // 630
        return DEV_ERR_CARD_GONE;
    case ERROR_PORT_NOT_FOUND: // 615
        return DEV_ERR_NO_CARD;
    case ERROR_USER_DISCONNECTION: // 631
        return DEV_ERR_CANCELLED;
    case ERROR_REQUEST_TIMEOUT: // 638
        return DEV_ERR_TIMEOUT;
    case ERROR_ACCESS_DENIED:
        return DEV_ERR_PERMISSION;
    default: // PPP negotiation (718, 720, 734 ...) and everything else that ends a connected call
        return DEV_ERR_LINK_FAILED;
    }
}

RasDialler::RasDialler(RasApi api, int dialTimeoutMs, int hangUpTimeoutMs)
    : m_api(std::move(api)), m_dialTimeoutMs(dialTimeoutMs), m_hangUpTimeoutMs(hangUpTimeoutMs),
      m_dialDone(CreateEventW(nullptr, TRUE, FALSE, nullptr)), m_cancelled(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      m_dropped(CreateEventW(nullptr, TRUE, FALSE, nullptr)), m_stopWatch(CreateEventW(nullptr, TRUE, FALSE, nullptr))
{
}

RasDialler::~RasDialler()
{
    stopWatcher();
    for (HANDLE h : {m_dialDone, m_cancelled, m_dropped, m_stopWatch})
        if (h)
            CloseHandle(h);
}

bool RasDialler::entryFor(const DialRequest& request, const QString& deviceName, RASENTRYW* entry)
{
    *entry = {};
    entry->dwSize = sizeof(RASENTRYW);
    entry->dwfOptions = RASEO_RemoteDefaultGateway | RASEO_IpHeaderCompression | RASEO_SwCompression |
                        authOptions(request.profile.authType);
    entry->dwfOptions2 = RASEO2_DontNegotiateMultilink;
    entry->dwfNetProtocols = netProtocols(request.profile.pdpType);
    entry->dwFramingProtocol = RASFP_Ppp;
    entry->dwType = RASET_Phone;
    // PAP carries no encryption to require; the network chooses.
    entry->dwEncryptionType = ET_Optional;
    return copyText(request.number, entry->szLocalPhoneNumber) &&
           copyText(QString::fromWCharArray(RASDT_Modem), entry->szDeviceType) &&
           copyText(deviceName, entry->szDeviceName);
}

// RAS knows the card's modem by the name Windows gave it; the registry's modem class says which modem sits
// on the card's modem port.
int RasDialler::findDevice(const QString& modemPort, QString* deviceName) const
{
    QString name;
    for (const InstalledModem& modem : m_api.installedModems()) {
        if (barePort(modem.port).compare(barePort(modemPort), Qt::CaseInsensitive) == 0)
            name = modem.name;
    }
    if (name.isEmpty()) {
        writeLog(QStringLiteral("RAS: no modem is installed on %1, so Windows cannot dial it").arg(modemPort));
        return DEV_ERR_NO_DIALLER;
    }
    DWORD bytes = 0;
    DWORD count = 0;
    DWORD rc = m_api.enumDevices(nullptr, &bytes, &count);
    std::vector<RASDEVINFOW> devices(bytes / sizeof(RASDEVINFOW) + 1);
    devices[0].dwSize = sizeof(RASDEVINFOW);
    bytes = DWORD(devices.size() * sizeof(RASDEVINFOW));
    if (rc == ERROR_SUCCESS || rc == ERROR_BUFFER_TOO_SMALL)
        rc = m_api.enumDevices(devices.data(), &bytes, &count);
    if (rc != ERROR_SUCCESS) {
        logRas(QStringLiteral("listing the dial-up devices"), rc);
        return rasResult(rc);
    }
    const QString modemType = QString::fromWCharArray(RASDT_Modem);
    for (DWORD i = 0; i < count && i < devices.size(); ++i) {
        if (fieldText(devices[i].szDeviceType).compare(modemType, Qt::CaseInsensitive) == 0 &&
            fieldText(devices[i].szDeviceName) == name) {
            *deviceName = name;
            return DEV_OK;
        }
    }
    writeLog(QStringLiteral("RAS: the modem \"%1\" on %2 is not among its dial-up devices").arg(name, modemPort));
    return DEV_ERR_NO_DIALLER;
}

int RasDialler::writeEntry(const DialRequest& request, const QString& deviceName) const
{
    RASENTRYW entry;
    if (!entryFor(request, deviceName, &entry))
        return DEV_ERR_BAD_ARGUMENT;
    const DWORD rc = m_api.setEntryProperties(nullptr, EntryName, &entry, sizeof entry, nullptr, 0);
    if (rc != ERROR_SUCCESS)
        logRas(QStringLiteral("writing the phone-book entry"), rc);
    return rasResult(rc);
}

int RasDialler::connect(const DialRequest& request)
{
    if (request.modemPort.startsWith(QLatin1String("tcp:")))
        return DEV_ERR_NOT_SUPPORTED; // RAS dials a modem device, not a network-shared port
    if (!m_api.complete() || !m_dialDone || !m_cancelled || !m_dropped || !m_stopWatch) {
        writeLog(QStringLiteral("RAS: rasapi32.dll is missing or incomplete, so no dial-up connection can be made"));
        return DEV_ERR_NO_DIALLER;
    }
    const ConnectionProfile& profile = request.profile;
    if (profile.autoApn || !isLoginText(profile.user) || !isLoginText(profile.password) || request.number.isEmpty())
        return DEV_ERR_BAD_ARGUMENT;
    if (isUp())
        return DEV_OK; // the link the caller wants is there
    if (m_cancel)
        return DEV_ERR_CANCELLED;
    hangUp(); // what is left of a link that is no longer up, and the watcher of one that dropped
    QString device;
    int rc = findDevice(request.modemPort, &device);
    if (rc == DEV_OK)
        rc = writeEntry(request, device);
    return rc == DEV_OK ? dial(request) : rc;
}

// RasDialW with a RasDialFunc2 notifier runs asynchronously: the call is under way when it returns, and the
// notifier tells the end (RASCS_Connected, or an error).
int RasDialler::dial(const DialRequest& request)
{
    RASDIALPARAMSW params{};
    params.dwSize = sizeof params;
    const bool fits = copyText(QString::fromWCharArray(EntryName), params.szEntryName) &&
                      copyText(request.number, params.szPhoneNumber) &&
                      copyText(request.profile.user, params.szUserName) &&
                      copyText(request.profile.password, params.szPassword);
    if (!fits) {
        SecureZeroMemory(&params, sizeof params);
        return DEV_ERR_BAD_ARGUMENT;
    }
    params.dwCallbackId = reinterpret_cast<ULONG_PTR>(this);
    // Kept in the phone book, so that Windows' own dial-up dialog dials the entry as we do.
    DWORD rc = m_api.setEntryDialParams(nullptr, &params, FALSE);
    if (rc != ERROR_SUCCESS)
        logRas(QStringLiteral("storing the login"), rc);
    HRASCONN connection = nullptr;
    ResetEvent(m_dialDone);
    m_dialError = ERROR_SUCCESS;
    RASDIALFUNC2 notice = &RasDialler::dialNotice;
    if (rc == ERROR_SUCCESS)
        rc =
            m_api.dial(nullptr, nullptr, &params, kNotifierRasDialFunc2, reinterpret_cast<LPVOID>(notice), &connection);
    SecureZeroMemory(&params, sizeof params);
    if (rc != ERROR_SUCCESS) {
        logRas(QStringLiteral("dialling"), rc);
        if (connection)
            endCall(connection);
        return rasResult(rc);
    }
    const HANDLE events[2] = {m_dialDone, m_cancelled};
    const DWORD which = WaitForMultipleObjects(2, events, FALSE, DWORD(m_dialTimeoutMs));
    const int result = which == WAIT_OBJECT_0       ? rasResult(m_dialError)
                       : which == WAIT_OBJECT_0 + 1 ? int(DEV_ERR_CANCELLED)
                                                    : int(DEV_ERR_TIMEOUT);
    if (result != DEV_OK) {
        if (which == WAIT_OBJECT_0)
            logRas(QStringLiteral("the call"), m_dialError);
        endCall(connection);
        return result;
    }
    return watchLink(connection);
}

DWORD WINAPI RasDialler::dialNotice(ULONG_PTR self, DWORD, HRASCONN, UINT, RASCONNSTATE state, DWORD error, DWORD)
{
    auto* dialler = reinterpret_cast<RasDialler*>(self);
    if (error == ERROR_SUCCESS && state != RASCS_Connected)
        return 1; // a step on the way: go on telling
    dialler->m_dialError = error;
    SetEvent(dialler->m_dialDone);
    return 0; // the end: no more notices for this call
}

// The link stands: RAS sets m_dropped when it goes, for whatever reason; the watcher tells a drop that no
// hang-up of ours caused.
int RasDialler::watchLink(HRASCONN connection)
{
    ResetEvent(m_dropped);
    ResetEvent(m_stopWatch);
    const DWORD rc = m_api.connectionNotification(connection, m_dropped, RASCN_Disconnection);
    if (rc != ERROR_SUCCESS) {
        // Without the notice a drop would go untold: a link that cannot be watched is not kept.
        logRas(QStringLiteral("watching the link"), rc);
        endCall(connection);
        return rasResult(rc);
    }
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_link = connection;
    }
    m_watcher = std::thread([this, connection] {
        const HANDLE events[2] = {m_dropped, m_stopWatch};
        if (WaitForMultipleObjects(2, events, FALSE, INFINITE) != WAIT_OBJECT_0)
            return;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (m_link != connection)
                return; // hung up by us
            m_link = nullptr;
        }
        endCall(connection); // RAS keeps a dropped connection's handle until it is hung up
        writeLog(QStringLiteral("RAS: the link dropped"));
        notifyLinkDown();
    });
    // A link that dropped before the notice was asked for sets no event.
    if (!isUp())
        SetEvent(m_dropped);
    return DEV_OK;
}

bool RasDialler::endCall(HRASCONN connection) const
{
    m_api.hangUp(connection);
    const QDeadlineTimer deadline(m_hangUpTimeoutMs);
    RASCONNSTATUSW status{};
    status.dwSize = sizeof status;
    while (m_api.getConnectStatus(connection, &status) != ERROR_INVALID_HANDLE) {
        if (deadline.hasExpired())
            return false;
        Sleep(kHangUpStepMs);
    }
    return true;
}

void RasDialler::stopWatcher()
{
    if (!m_watcher.joinable())
        return;
    SetEvent(m_stopWatch);
    m_watcher.join();
}

int RasDialler::hangUp()
{
    HRASCONN connection = nullptr;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        connection = std::exchange(m_link, nullptr);
    }
    stopWatcher();
    if (!connection)
        return DEV_OK; // hung up is what was asked for
    if (endCall(connection))
        return DEV_OK;
    writeLog(QStringLiteral("RAS: the link did not end within %1 ms of the hang-up").arg(m_hangUpTimeoutMs));
    return DEV_ERR_TIMEOUT;
}

bool RasDialler::isUp()
{
    HRASCONN connection = nullptr;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        connection = m_link;
    }
    if (!connection)
        return false;
    RASCONNSTATUSW status{};
    status.dwSize = sizeof status;
    return m_api.getConnectStatus(connection, &status) == ERROR_SUCCESS && status.rasconnstate == RASCS_Connected;
}

void RasDialler::cancel(bool endLink)
{
    m_cancel = true;
    SetEvent(m_cancelled);
    if (!endLink)
        return;
    HRASCONN connection = nullptr;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        connection = std::exchange(m_link, nullptr);
    }
    if (connection)
        m_api.hangUp(connection);
}

void RasDialler::clearCancel()
{
    m_cancel = false;
    ResetEvent(m_cancelled);
}

bool RasDialler::cancelRequested() const
{
    return m_cancel;
}
