// The USB devices of a Windows machine, from the walk of its USB hubs (UsbHubWalk.cpp over UsbHostApiWin.cpp).
// A port's device path is its COM name ("COM7"), which is what CreateFileW opens; Windows keeps a device's COM
// number when it is plugged in again, so that name is also the stable one.
#include "DetectedPorts.h"
#include "UsbHubWalk.h"

namespace {

QString text(const std::u16string& s)
{
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

QString comName(int number)
{
    return number > 0 ? QStringLiteral("COM%1").arg(number) : QString();
}

template <typename Record> void copyFunction(const UsbHubFunction& from, Record* to)
{
    to->classId = text(from.classGuid);
    to->hardwareId = text(from.hardwareId);
    to->description = text(from.description);
    to->instanceId = text(from.instanceId);
    to->location = text(from.location);
    to->status = from.status;
    to->friendlyName = text(from.friendlyName);
    to->portNumber = from.portNumber;
    to->isPort = from.portNumber > 0;
    to->devicePath = comName(from.portNumber);
}

class UsbPlatformWin final : public UsbPlatform
{
public:
    QList<DeviceRecord> devices() const override
    {
        const std::unique_ptr<UsbHostApi> api = systemUsbHostApi();
        QList<DeviceRecord> devices;
        for (const UsbHubDevice& found : scanUsbHubs(*api)) {
            DeviceRecord device;
            copyFunction(found, &device);
            device.vendorId = found.vendorId;
            device.productId = found.productId;
            device.manufacturer = text(found.manufacturer);
            device.product = text(found.product);
            device.serial = text(found.serial);
            for (const UsbHubFunction& function : found.functions) {
                FunctionRecord record;
                copyFunction(function, &record);
                device.functions.append(record);
            }
            devices.append(device);
        }
        return devices;
    }

    QString stableName(const QString& devicePath) const override { return devicePath; }
};

} // namespace

const UsbPlatform& systemUsbPlatform()
{
    static const UsbPlatformWin platform;
    return platform;
}
