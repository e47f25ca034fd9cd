/*
 * Finds the card's modem and control serial ports among the USB devices. It matches friendly names
 * first, and only when that finds nothing does it ask each port with an AT probe. locateCardPorts
 * combines both steps, then adds the platform's stable name to each port found, and
 * detectCardPorts runs it on the system platform. DeviceDetect fills the numeric result from the
 * name match alone.
 */
#include "DetectedPorts.h"
#include "PortPicking.h"
#include "detect.h"

namespace {

DetectedPort portOf(const QString& devicePath, int number)
{
    return DetectedPort{number, devicePath, {}};
}

struct ProbeCandidate {
    QString path;
    int number;
};

// The device's own port comes before its functions' ports, and probePorts asks them in that order.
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
    // Only the first device on which any port answers is used; later devices are never probed.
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
        // With no Control answer, the last port that answered becomes the control port.
        if (!control)
            control = speaking.last();
        ProbeCandidate modem = *control;
        // The modem is the first answering port whose path differs from the control's. With one
        // answering port, such as /dev/ttyUSB2 alone, that port becomes both modem and control.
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
    // The names are lower-cased here as well, so letters outside ASCII fold as they always have on Linux.
    std::vector<NamedPort> named;
    QList<QString> paths;
    // named and paths grow in step, so an index that pickPortsByName chooses in named also indexes
    // paths.
    const auto add = [&](const QString& name, int number, bool isFunction, bool isPort, const QString& path) {
        named.push_back({name.toLower().toStdString(), number, isFunction, isPort});
        paths.append(path);
    };
    for (const DeviceRecord& device : devices) {
        add(device.friendlyName, device.portNumber, false, device.isPort, device.devicePath);
        for (const FunctionRecord& function : device.functions)
            add(function.friendlyName, function.portNumber, true, function.isPort, function.devicePath);
    }
    const PortPick pick = pickPortsByName(named);
    DetectedPorts ports;
    // A negative index means that no port was picked for that role.
    if (pick.modem >= 0)
        ports.modem = portOf(paths[pick.modem], named[static_cast<std::size_t>(pick.modem)].number);
    if (pick.control >= 0)
        ports.control = portOf(paths[pick.control], named[static_cast<std::size_t>(pick.control)].number);
    return ports;
}

DetectedPorts locateCardPorts(const UsbPlatform& platform, const AtProbe& probe)
{
    const QList<DeviceRecord> devices = platform.devices();
    DetectedPorts ports = matchPortsByName(devices);
    // The probe runs only when names found nothing and a probe was given, and its answer replaces
    // the name match entirely.
    if (!ports.found() && probe)
        ports = probePorts(devices, probe);
    // Stable names are added on either path, for each role that has a port.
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
    // The return is 0 in every case, null input included; roles without a port stay 0.
    if (!result)
        return 0;
    result->modemPort = 0;
    result->controlPort = 0;
    // This uses names only: no probing and no stable names.
    const DetectedPorts ports = matchPortsByName(systemUsbPlatform().devices());
    if (ports.modem)
        result->modemPort = ports.modem->number;
    if (ports.control)
        result->controlPort = ports.control->number;
    return 0;
}
