#include "DeviceMonitor.h"

#include <QSet>

#include <windows.h>
// After windows.h: defines the interface GUIDs that winioctl.h declares, here rather than in a library.
#include <initguid.h>

#include <dbt.h>
#include <winioctl.h>

Q_LOGGING_CATEGORY(lcDevice, "cardsuite.device", QtInfoMsg)

// WM_DEVICECHANGE tells of the ports a data card brings. A window registered for the COM port interface
// (GUID_DEVINTERFACE_COMPORT) hears of ports of the "Ports" class; DBT_DEVTYP_PORT and DBT_DEVNODES_CHANGED
// are broadcast to every top-level window, which covers the card's ports of the "Modem" class as well. The
// ports that exist are those under HKLM\HARDWARE\DEVICEMAP\SERIALCOMM (the drivers list each COM name
// there while the port is present): each notification is answered by comparing that list with the last one,
// so a port told of twice is reported once.
struct DeviceMonitor::Private {
    DeviceMonitor* owner = nullptr;
    HWND window = nullptr;
    HDEVNOTIFY registration = nullptr;
    QSet<QString> ports;

    ~Private()
    {
        if (registration)
            UnregisterDeviceNotification(registration);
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
    // A top-level window that is never shown: a message-only window would not get the broadcasts. Qt's event
    // loop dispatches the messages of every window of the thread.
    d->window = CreateWindowExW(WS_EX_TOOLWINDOW, kWindowClass, L"cardsuite devices", WS_POPUP, 0, 0, 0, 0, nullptr,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!d->window) {
        qCDebug(lcDevice) << "no device notifications: no window to receive them";
        return;
    }
    SetWindowLongPtrW(d->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(d.get()));
    SetWindowLongPtrW(d->window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Private::windowProc));
    DEV_BROADCAST_DEVICEINTERFACE_W filter{};
    filter.dbcc_size = sizeof(filter);
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_classguid = GUID_DEVINTERFACE_COMPORT;
    d->registration = RegisterDeviceNotificationW(d->window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
    if (!d->registration)
        qCDebug(lcDevice) << "COM port interface notifications refused; the broadcasts remain";
}

DeviceMonitor::~DeviceMonitor() = default;

bool DeviceMonitor::isActive() const
{
    return d->window != nullptr;
}
