/*
 * Reports tty devices that appear or vanish through a udev netlink monitor filtered to the "tty"
 * subsystem, whose socket a QSocketNotifier watches on the Qt event loop. Each time the socket is
 * readable, one device is received and its action and device node are emitted, with the sysname
 * used when it has no node. If udev, the monitor, the filter or receiving fails, no notifier is
 * made and isActive() stays false. Private owns the udev handles and frees them after the
 * notifier.
 */
#include "DeviceMonitor.h"

#include <QSocketNotifier>

#include <libudev.h>

Q_LOGGING_CATEGORY(lcDevice, "cardsuite.device", QtInfoMsg)

// udev announces every tty that appears or vanishes on its netlink socket; a data card brings several.
struct DeviceMonitor::Private {
    udev* context = nullptr;
    udev_monitor* monitor = nullptr;
    QSocketNotifier* notifier = nullptr;

    ~Private()
    {
        // The notifier watches the monitor's socket: it goes first.
        delete notifier;
        if (monitor)
            udev_monitor_unref(monitor);
        if (context)
            udev_unref(context);
    }
};

DeviceMonitor::DeviceMonitor(QObject* parent) : QObject(parent), d(std::make_unique<Private>())
{
    d->context = udev_new();
    if (d->context)
        d->monitor = udev_monitor_new_from_netlink(d->context, "udev");
    if (!d->monitor || udev_monitor_filter_add_match_subsystem_devtype(d->monitor, "tty", nullptr) < 0 ||
        udev_monitor_enable_receiving(d->monitor) < 0) {
        qCDebug(lcDevice) << "no device notifications from udev";
        return;
    }
    d->notifier = new QSocketNotifier(udev_monitor_get_fd(d->monitor), QSocketNotifier::Read, this);
    connect(d->notifier, &QSocketNotifier::activated, this, [this] {
        udev_device* device = udev_monitor_receive_device(d->monitor);
        // A read that yields no device emits nothing, so listeners never see an empty event.
        if (!device)
            return;
        const char* node = udev_device_get_devnode(device);
        const char* action = udev_device_get_action(device);
        emit deviceChanged(QString::fromUtf8(action ? action : ""),
                           QString::fromUtf8(node ? node : udev_device_get_sysname(device)));
        // The device is unreferenced only after both strings were copied into QStrings, since the
        // C strings belong to it.
        udev_device_unref(device);
    });
}

DeviceMonitor::~DeviceMonitor() = default;

bool DeviceMonitor::isActive() const
{
    return d->notifier != nullptr;
}
