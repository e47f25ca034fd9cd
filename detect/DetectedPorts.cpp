#include "DetectedPorts.h"
#include "detect.h"

namespace {

const QString kControlName = QStringLiteral("qel control port");
const QString kModemName = QStringLiteral("qel hspa modem");

DetectedPort portOf(const QString& devicePath, int number)
{
    return DetectedPort{number, devicePath, {}};
}

struct NameMatcher {
    DetectedPorts ports;

    bool bothKnown() const { return ports.modem && ports.control; }

    // A device node is tested for both names; a function for the modem name only when the control
    // name did not match.
    void test(const QString& friendlyName, const QString& path, int number, bool eitherButNotBoth)
    {
        const QString name = friendlyName.toLower();
        const bool control = name.contains(kControlName);
        if (control)
            ports.control = portOf(path, number);
        if ((!control || !eitherButNotBoth) && name.contains(kModemName))
            ports.modem = portOf(path, number);
    }
};

struct ProbeCandidate {
    QString path;
    int number;
};

QList<ProbeCandidate> serialPortsOf(const DeviceRecord& device)
{
    QList<ProbeCandidate> ports;
    if (device.isPort)
        ports.append({device.devicePath, device.portNumber});
    for (const FunctionRecord& function : device.functions) {
        if (function.isPort)
            ports.append({function.devicePath, function.portNumber});
    }
    return ports;
}

DetectedPorts probePorts(const QList<DeviceRecord>& devices, const AtProbe& probe)
{
    for (const DeviceRecord& device : devices) {
        QList<ProbeCandidate> speaking;
        std::optional<ProbeCandidate> control;
        for (const ProbeCandidate& port : serialPortsOf(device)) {
            const PortAnswer answer = probe(port.path);
            if (answer == PortAnswer::None)
                continue;
            speaking.append(port);
            if (answer == PortAnswer::Control)
                control = port;
        }
        if (speaking.isEmpty())
            continue;
        if (!control)
            control = speaking.last();
        ProbeCandidate modem = *control;
        for (const ProbeCandidate& port : speaking) {
            if (port.path != control->path) {
                modem = port;
                break;
            }
        }
        DetectedPorts ports;
        ports.modem = portOf(modem.path, modem.number);
        ports.control = portOf(control->path, control->number);
        return ports;
    }
    return {};
}

} // namespace

DetectedPorts matchPortsByName(const QList<DeviceRecord>& devices)
{
    NameMatcher matcher;
    for (const DeviceRecord& device : devices) {
        if (!device.friendlyName.isEmpty()) {
            if (matcher.bothKnown())
                return matcher.ports;
            matcher.test(device.friendlyName, device.devicePath, device.portNumber, false);
        }
        for (const FunctionRecord& function : device.functions) {
            if (function.friendlyName.isEmpty())
                continue;
            if (matcher.bothKnown())
                return matcher.ports;
            matcher.test(function.friendlyName, function.devicePath, function.portNumber, true);
        }
    }
    return matcher.ports;
}

DetectedPorts locateCardPorts(const UsbPlatform& platform, const AtProbe& probe)
{
    const QList<DeviceRecord> devices = platform.devices();
    DetectedPorts ports = matchPortsByName(devices);
    if (!ports.found() && probe)
        ports = probePorts(devices, probe);
    for (std::optional<DetectedPort>* port : {&ports.modem, &ports.control}) {
        if (*port)
            (*port)->stableName = platform.stableName((*port)->devicePath);
    }
    return ports;
}

DetectedPorts detectCardPorts()
{
    return locateCardPorts(systemUsbPlatform(), probeSerialPortForAt);
}

int DeviceDetect(DetectResult* result)
{
    if (!result)
        return 0;
    result->modemPort = 0;
    result->controlPort = 0;
    const DetectedPorts ports = matchPortsByName(systemUsbPlatform().devices());
    if (ports.modem)
        result->modemPort = ports.modem->number;
    if (ports.control)
        result->controlPort = ports.control->number;
    return 0;
}
