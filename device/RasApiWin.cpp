// The RAS dialler's system side: rasapi32.dll, loaded at run time, and the installed modems from the registry.
#include "RasDialler.h"

namespace {

// The setup class of modems: each installed modem is a numbered subkey holding its name and its port.
constexpr const wchar_t* kModemClassKey =
    L"SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E96D-E325-11CE-BFC1-08002BE10318}";

template <typename Pointer, typename Signature>
void resolve(HMODULE dll, const char* name, std::function<Signature>* out)
{
    const FARPROC found = GetProcAddress(dll, name);
    if (found)
        *out = reinterpret_cast<Pointer>(reinterpret_cast<void (*)()>(found));
}

QString registryText(HKEY key, const wchar_t* subKey, const wchar_t* value)
{
    wchar_t text[256] = {};
    DWORD bytes = sizeof text - sizeof(wchar_t);
    if (RegGetValueW(key, subKey, value, RRF_RT_REG_SZ, nullptr, text, &bytes) != ERROR_SUCCESS)
        return {};
    return QString::fromWCharArray(text);
}

QList<InstalledModem> registryModems()
{
    QList<InstalledModem> modems;
    HKEY modemClass = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kModemClassKey, 0, KEY_READ, &modemClass) != ERROR_SUCCESS)
        return modems;
    wchar_t subKey[256];
    for (DWORD i = 0;; ++i) {
        DWORD length = sizeof subKey / sizeof subKey[0];
        const LSTATUS rc = RegEnumKeyExW(modemClass, i, subKey, &length, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS)
            break;
        if (rc != ERROR_SUCCESS)
            continue;
        // Keys the user may not read ("Properties", a driver's private ones) have no port and are passed over.
        const InstalledModem modem{registryText(modemClass, subKey, L"FriendlyName"),
                                   registryText(modemClass, subKey, L"AttachedTo")};
        if (!modem.name.isEmpty() && !modem.port.isEmpty())
            modems.append(modem);
    }
    RegCloseKey(modemClass);
    return modems;
}

RasApi loadRasApi()
{
    RasApi api;
    const HMODULE dll = LoadLibraryExW(L"rasapi32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!dll)
        return api; // incomplete: the dialler answers that this Windows cannot dial
    resolve<decltype(&RasEnumDevicesW)>(dll, "RasEnumDevicesW", &api.enumDevices);
    resolve<decltype(&RasSetEntryPropertiesW)>(dll, "RasSetEntryPropertiesW", &api.setEntryProperties);
    resolve<decltype(&RasSetEntryDialParamsW)>(dll, "RasSetEntryDialParamsW", &api.setEntryDialParams);
    resolve<decltype(&RasDialW)>(dll, "RasDialW", &api.dial);
    resolve<decltype(&RasGetConnectStatusW)>(dll, "RasGetConnectStatusW", &api.getConnectStatus);
    resolve<decltype(&RasHangUpW)>(dll, "RasHangUpW", &api.hangUp);
    resolve<decltype(&RasConnectionNotificationW)>(dll, "RasConnectionNotificationW", &api.connectionNotification);
    api.installedModems = registryModems;
    return api; // the DLL stays loaded for the life of the process
}

RasDialler& rasDialler()
{
    static RasDialler dialler(systemRasApi());
    return dialler;
}

} // namespace

const RasApi& systemRasApi()
{
    static const RasApi api = loadRasApi();
    return api;
}

Dialler& platformDialler()
{
    return rasDialler();
}

void cancelDial(bool endLink)
{
    rasDialler().cancel(endLink);
}

void clearDialCancel()
{
    rasDialler().clearCancel();
}

bool dialCancelRequested()
{
    return rasDialler().cancelRequested();
}
