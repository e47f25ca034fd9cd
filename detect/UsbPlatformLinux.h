#pragma once

#include "DeviceRecords.h"

// The USB devices of a Linux machine, read from sysfs:
//   <root>/sys/bus/usb/devices/<bus>-<port>[.<port>...]            a device: idVendor, idProduct,
//                                                                  manufacturer, product, serial, bDeviceClass
//   <root>/sys/bus/usb/devices/<device>:<config>.<interface>       one of its interfaces: bInterfaceClass,
//                                                                  bInterfaceNumber, interface (string)
//   .../<interface>/ttyUSB<n>  or  .../<interface>/tty/ttyACM<n>   the serial port the interface gives
// Root hubs (usbN) and hubs (class 09) are not devices; a device whose interfaces are all HID (class 03) is
// a mouse, keyboard or other input device and is left out.
class UsbPlatformLinux final : public UsbPlatform
{
public:
    // `root` is "/" on a real machine; tests point it at a fixture tree.
    explicit UsbPlatformLinux(QString root);

    QList<DeviceRecord> devices() const override;
    QString stableName(const QString& devicePath) const override;

private:
    QString m_root;
};
