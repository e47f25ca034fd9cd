#pragma once

#include <QList>
#include <QString>

#include <cstdint>

// What the platform layer reports of one function (interface) of a USB device.
struct FunctionRecord {
    QString classId; // the function's class: a class GUID on Windows, the interface class ("ff") on Linux
    QString hardwareId;
    QString description;
    QString instanceId;
    QString location;
    int status = 0;       // 0 no driver, 1 a problem, 2 started without a problem
    QString friendlyName; // ports only: "<product> <interface> (ttyUSB2)" / "... (COM7)"
    int portNumber = 0;   // ports only
    bool isPort = false;  // ttyUSB0 has number 0, so number 0 alone does not mean "no port"
    QString devicePath;   // ports only, e.g. /dev/ttyUSB2
};

// One USB device (hubs are not devices here) with its functions in the order found.
struct DeviceRecord {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    QString manufacturer;
    QString product;
    QString serial;
    QString instanceId;
    QString hardwareId;
    QString description;
    QString location;
    QString classId;
    QString friendlyName;
    int portNumber = 0;
    bool isPort = false;
    QString devicePath;
    int status = 0;
    QList<FunctionRecord> functions;
};

// The operating system's view of the attached USB devices. One implementation per platform (the Linux one
// walks sysfs); tests give fixtures.
class UsbPlatform
{
public:
    virtual ~UsbPlatform() = default;
    // Every USB device that is not a hub, mouse, keyboard or other HID device.
    virtual QList<DeviceRecord> devices() const = 0;
    // A name for the port that survives re-plugging (Linux: its /dev/serial/by-id link), or empty.
    virtual QString stableName(const QString& devicePath) const = 0;
};
