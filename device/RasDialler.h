#pragma once

#include "Dialler.h"

#include <QList>
#include <QString>

// windows.h before ras.h, which builds on its types.
#include <windows.h>

#include <ras.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

// A modem Windows has installed, as the registry's modem class lists it: the name RAS knows it by
// ("FriendlyName") and the COM port it sits on ("AttachedTo").
struct InstalledModem {
    QString name;
    QString port;
};

// The system calls the RAS dialler makes: rasapi32.dll's functions and the registry's modem list
// (systemRasApi()), or a test's stand-ins. Each has the signature of the RAS function it names.
struct RasApi {
    std::function<DWORD(LPRASDEVINFOW, LPDWORD, LPDWORD)> enumDevices;
    std::function<DWORD(LPCWSTR, LPCWSTR, LPRASENTRYW, DWORD, LPBYTE, DWORD)> setEntryProperties;
    std::function<DWORD(LPCWSTR, LPRASDIALPARAMSW, BOOL)> setEntryDialParams;
    std::function<DWORD(LPRASDIALEXTENSIONS, LPCWSTR, LPRASDIALPARAMSW, DWORD, LPVOID, LPHRASCONN)> dial;
    std::function<DWORD(HRASCONN, LPRASCONNSTATUSW)> getConnectStatus;
    std::function<DWORD(HRASCONN)> hangUp;
    std::function<DWORD(HRASCONN, HANDLE, DWORD)> connectionNotification;
    std::function<QList<InstalledModem>()> installedModems;

    // False when rasapi32.dll or one of its functions is missing: this Windows cannot dial.
    bool complete() const;
};

// rasapi32.dll's functions, loaded on first use.
const RasApi& systemRasApi();

// The card library's result for a RAS error code (raserror.h, winerror.h).
int rasResult(DWORD error);

// The dialler of Windows builds: the card's modem port is a modem device Windows installed, and RAS dials
// it from a phone-book entry of our own ("cardsuite" in the user's default phone book), which each dial
// writes afresh from the profile. connect() and hangUp() block, as pppd's dialler does; a link that drops
// on its own is told through notifyLinkDown() once, from a thread of the dialler's that RAS wakes
// (RasConnectionNotification), with no timer asking.
class RasDialler final : public Dialler
{
public:
    static constexpr const wchar_t* EntryName = L"cardsuite";

    explicit RasDialler(RasApi api, int dialTimeoutMs = 90000, int hangUpTimeoutMs = 10000);
    ~RasDialler() override;
    RasDialler(const RasDialler&) = delete;
    RasDialler& operator=(const RasDialler&) = delete;

    int connect(const DialRequest& request) override;
    int hangUp() override;
    bool isUp() override;

    // Any thread: abandons a dial under way (RAS hangs the call up, connect() answers DEV_ERR_CANCELLED);
    // with `endLink` the standing link is hung up too, without waiting. Holds until clearCancel().
    void cancel(bool endLink);
    void clearCancel();
    bool cancelRequested() const;

    // The phone-book entry a dial writes for `request` on the RAS device `deviceName`; false when a text
    // does not fit its field.
    static bool entryFor(const DialRequest& request, const QString& deviceName, RASENTRYW* entry);

private:
    int findDevice(const QString& modemPort, QString* deviceName) const;
    int writeEntry(const DialRequest& request, const QString& deviceName) const;
    int dial(const DialRequest& request);
    int watchLink(HRASCONN connection);
    bool endCall(HRASCONN connection) const;
    void stopWatcher();
    static DWORD WINAPI dialNotice(ULONG_PTR self, DWORD subEntry, HRASCONN connection, UINT message,
                                   RASCONNSTATE state, DWORD error, DWORD extendedError);

    RasApi m_api;
    int m_dialTimeoutMs;
    int m_hangUpTimeoutMs;
    HANDLE m_dialDone;  // set by dialNotice when the dial connected or failed
    HANDLE m_cancelled; // set by cancel()
    HANDLE m_dropped;   // set by RAS when the standing link is gone
    HANDLE m_stopWatch; // ends the watcher
    std::atomic<DWORD> m_dialError{0};
    std::atomic_bool m_cancel{false};
    std::mutex m_mutex;
    HRASCONN m_link = nullptr; // the standing link, guarded by m_mutex
    std::thread m_watcher;
};
