#include "DeviceMonitor.h"

#include <QSet>

#include <windows.h>
// After windows.h: defines the interface GUIDs that winioctl.h declares, here rather than in a library.
#include <initguid.h>

#include <dbt.h>
#include <ntddmodm.h>
#include <winioctl.h>

Q_LOGGING_CATEGORY(lcDevice, "cardsuite.device", QtInfoMsg)

// WM_DEVICECHANGE tells of the ports a data card brings, on a message-only window registered for the two
// interfaces a card's ports come with: the COM port interface (GUID_DEVINTERFACE_COMPORT, the "Ports" class:
// the diagnostics and application ports) and the modem interface (GUID_DEVINTERFACE_MODEM, the "Modem" class:
// the port that dials). An interface note carries the device's path, not its COM name; the ports that exist
// are those under HKLM\HARDWARE\DEVICEMAP\SERIALCOMM (the drivers list each COM name there while the port
// is present), so each note is answered by comparing that list with the last one, and a port told of twice
// is reported once. A note of the port itself (DBT_DEVTYP_PORT, which the system broadcasts to top-level
// windows and some drivers send) names it directly.
struct DeviceMonitor::Private {
    DeviceMonitor* owner = nullptr;
    HWND window = nullptr;
    HDEVNOTIFY registrations[2] = {};
    QSet<QString> ports;

    ~Private()
    {
        for (HDEVNOTIFY registration : registrations) {
            if (registration)
                UnregisterDeviceNotification(registration);
        }
        if (window)
            DestroyWindow(window);
    }

    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void deviceChange(WPARAM event, const DEV_BROADCAST_HDR* header);
    void portNamed(const QString& name, bool arrived);
    void compare();
};

namespace {

const wchar_t kWindowClass[] = L"cardsuite.DeviceMonitor";

QSet<QString> presentPorts()
{
    QSet<QString> ports;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return ports; // no serial port at all: the key is made with the first
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        DWORD nameLength = 256;
        wchar_t data[64] = {};
        DWORD dataBytes = sizeof(data) - sizeof(wchar_t); // the string may come without its terminator
        DWORD type = 0;
        const LONG result =
            RegEnumValueW(key, index, name, &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(data), &dataBytes);
        if (result == ERROR_NO_MORE_ITEMS)
            break;
        if (result == ERROR_SUCCESS && type == REG_SZ)
            ports.insert(QString::fromWCharArray(data).trimmed());
    }
    RegCloseKey(key);
    ports.remove(QString());
    return ports;
}

bool registerWindowClass()
{
    static const bool registered = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kWindowClass;
        return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    return registered;
}

} // namespace

LRESULT CALLBACK DeviceMonitor::Private::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DEVICECHANGE) {
        if (auto* d = reinterpret_cast<Private*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
            d->deviceChange(wParam, reinterpret_cast<const DEV_BROADCAST_HDR*>(lParam));
        return TRUE;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void DeviceMonitor::Private::deviceChange(WPARAM event, const DEV_BROADCAST_HDR* header)
{
    if (event == DBT_DEVNODES_CHANGED) {
        compare();
        return;
    }
    if ((event != DBT_DEVICEARRIVAL && event != DBT_DEVICEREMOVECOMPLETE) || !header)
        return;
    if (header->dbch_devicetype == DBT_DEVTYP_PORT) {
        const auto* port = reinterpret_cast<const DEV_BROADCAST_PORT_W*>(header);
        portNamed(QString::fromWCharArray(port->dbcp_name), event == DBT_DEVICEARRIVAL);
    } else if (header->dbch_devicetype == DBT_DEVTYP_DEVICEINTERFACE) {
        compare();
    }
}

// DBT_DEVTYP_PORT names the port itself ("COM5"; printer ports come as "LPT1" and are not the card's).
void DeviceMonitor::Private::portNamed(const QString& name, bool arrived)
{
    if (!name.startsWith(QLatin1String("COM"), Qt::CaseInsensitive))
        return;
    const QString node = name.toUpper();
    if (arrived == ports.contains(node))
        return;
    if (arrived)
        ports.insert(node);
    else
        ports.remove(node);
    qCDebug(lcDevice) << (arrived ? "port arrived" : "port left") << node;
    emit owner->deviceChanged(arrived ? QStringLiteral("add") : QStringLiteral("remove"), node);
}

void DeviceMonitor::Private::compare()
{
    const QSet<QString> now = presentPorts();
    for (const QString& gone : ports - now)
        portNamed(gone, false);
    for (const QString& come : now - ports)
        portNamed(come, true);
}

DeviceMonitor::DeviceMonitor(QObject* parent) : QObject(parent), d(std::make_unique<Private>())
{
    d->owner = this;
    for (const QString& port : presentPorts())
        d->ports.insert(port.toUpper());
    if (!registerWindowClass()) {
        qCDebug(lcDevice) << "no device notifications: the window class cannot be registered";
        return;
    }
    // Qt's event loop dispatches the messages of every window of the thread, message-only ones among them.
    d->window = CreateWindowExW(0, kWindowClass, L"cardsuite devices", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    if (!d->window) {
        qCDebug(lcDevice) << "no device notifications: no window to receive them, error" << GetLastError();
        return;
    }
    SetWindowLongPtrW(d->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(d.get()));
    SetWindowLongPtrW(d->window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Private::windowProc));
    const GUID interfaces[2] = {GUID_DEVINTERFACE_COMPORT, GUID_DEVINTERFACE_MODEM};
    for (int i = 0; i < 2; ++i) {
        DEV_BROADCAST_DEVICEINTERFACE_W filter{};
        filter.dbcc_size = sizeof(filter);
        filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
        filter.dbcc_classguid = interfaces[i];
        d->registrations[i] = RegisterDeviceNotificationW(d->window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
    }
    if (!d->registrations[0] && !d->registrations[1])
        qCDebug(lcDevice) << "device interface notifications refused, error" << GetLastError();
}

DeviceMonitor::~DeviceMonitor() = default;

bool DeviceMonitor::isActive() const
{
    return d->window != nullptr;
}
