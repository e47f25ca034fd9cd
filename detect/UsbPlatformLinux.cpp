/*
 * Reads a Linux machine's USB devices from a sysfs tree under a configurable root. Each device
 * directory becomes a DeviceRecord, with one FunctionRecord per interface directory. devices()
 * lists the directory once and uses that one listing both to pick device entries and to find each
 * device's interfaces. An interface that exposes a ttyUSB or ttyACM node becomes a port, with a
 * /dev path and a friendly name. stableName maps a tty back to its /dev/serial/by-id link, and
 * systemUsbPlatform builds one instance rooted at CARDSUITE_SYSFS_ROOT or "/".
 */
#include "UsbPlatformLinux.h"

#include "DetectedPorts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

constexpr const char* kHubClass = "09";
constexpr const char* kHidClass = "03";

// Reads at most 4096 bytes and trims the newline sysfs appends; a missing or unreadable attribute
// gives an empty string.
QString readAttribute(const QString& dir, const char* name)
{
    QFile file(dir + QLatin1Char('/') + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.read(4096)).trimmed();
}

// sysfs ids are bare hex, e.g. "1a86" -> 0x1A86; text that does not parse, or a value above 16
// bits, gives 0.
std::uint16_t readHexId(const QString& dir, const char* name)
{
    bool ok = false;
    const uint value = readAttribute(dir, name).toUInt(&ok, 16);
    return ok && value <= 0xFFFF ? static_cast<std::uint16_t>(value) : 0;
}

// The serial port an interface gives: ttyUSBn directly below it (usb-serial drivers) or tty/ttyACMn (cdc-acm).
QString ttyOf(const QString& interfaceDir)
{
    // The interface directory is searched before its tty subdirectory, each in name order, so the
    // first matching name wins.
    static const QRegularExpression ttyName(QStringLiteral("^tty(USB|ACM)[0-9]+$"));
    for (const QString& where : {interfaceDir, interfaceDir + QStringLiteral("/tty")}) {
        const QStringList entries = QDir(where).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString& entry : entries) {
            if (ttyName.match(entry).hasMatch())
                return entry;
        }
    }
    return {};
}

int portNumberOf(const QString& tty)
{
    // Takes the trailing digits, "ttyUSB2" -> 2; a name without digits yields an empty capture and
    // so 0.
    static const QRegularExpression digits(QStringLiteral("[0-9]+$"));
    return digits.match(tty).captured().toInt();
}

QString joinName(const QString& product, const QString& interfaceName, const QString& tty)
{
    // With product "Card" and interface "Diag", the name is "Card Diag (ttyUSB1)". With interface
    // "Card Modem", which contains the product, it is "Card Modem (ttyUSB1)". An empty interface
    // name leaves the product alone.
    QString name = product;
    if (!interfaceName.isEmpty() && !interfaceName.contains(product, Qt::CaseInsensitive))
        name = name.isEmpty() ? interfaceName : name + QLatin1Char(' ') + interfaceName;
    else if (!interfaceName.isEmpty())
        name = interfaceName;
    return name + QStringLiteral(" (") + tty + QLatin1Char(')');
}

FunctionRecord readInterface(const QString& dir, const QString& entry, const DeviceRecord& device)
{
    FunctionRecord function;
    function.classId = readAttribute(dir, "bInterfaceClass");
    function.description = readAttribute(dir, "interface");
    function.instanceId = entry;
    // With vendor 0x1a86, product 0x7523 and interface number "00", this gives
    // USB\VID_1A86&PID_7523&MI_00; toUpper also capitalises the hex digits.
    function.hardwareId = QStringLiteral("USB\\VID_%1&PID_%2&MI_%3")
                              .arg(device.vendorId, 4, 16, QLatin1Char('0'))
                              .arg(device.productId, 4, 16, QLatin1Char('0'))
                              .arg(readAttribute(dir, "bInterfaceNumber"))
                              .toUpper();
    function.location = entry;
    const QString tty = ttyOf(dir);
    // Status 1 never arises here: a bound driver link or a tty node counts as started, and
    // anything else counts as having no driver.
    function.status = QFileInfo::exists(dir + QStringLiteral("/driver")) || !tty.isEmpty() ? 2 : 0;
    if (!tty.isEmpty()) {
        function.isPort = true;
        function.portNumber = portNumberOf(tty);
        function.devicePath = QStringLiteral("/dev/") + tty;
        function.friendlyName = joinName(device.product, function.description, tty);
    }
    return function;
}

// Interfaces of a device sort by their interface number, as the device presents them.
QStringList interfacesOf(const QStringList& entries, const QString& device)
{
    QStringList interfaces;
    for (const QString& entry : entries) {
        // The ':' after the name keeps device "1-2" from taking the interfaces of "1-2.1", whose
        // entries begin "1-2.1:".
        if (entry.startsWith(device + QLatin1Char(':')))
            interfaces.append(entry);
    }
    // A numeric sort puts "1-2:1.10" after "1-2:1.2", where the name-ordered listing had it
    // before.
    std::sort(interfaces.begin(), interfaces.end(), [](const QString& a, const QString& b) {
        return a.section(QLatin1Char('.'), -1).toInt() < b.section(QLatin1Char('.'), -1).toInt();
    });
    return interfaces;
}

bool allHid(const QList<FunctionRecord>& functions)
{
    // A device without interfaces is not treated as HID and is kept.
    if (functions.isEmpty())
        return false;
    return std::all_of(functions.begin(), functions.end(),
                       [](const FunctionRecord& f) { return f.classId == QLatin1String(kHidClass); });
}

} // namespace

UsbPlatformLinux::UsbPlatformLinux(QString root) : m_root(std::move(root)) {}

QList<DeviceRecord> UsbPlatformLinux::devices() const
{
    const QString base = m_root + QStringLiteral("/sys/bus/usb/devices");
    const QStringList entries = QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    QList<DeviceRecord> devices;
    for (const QString& entry : entries) {
        // Interface entries contain ':' and root hubs are named usbN. Neither is a device, but
        // both stay in entries for interfacesOf.
        if (entry.contains(QLatin1Char(':')) || entry.startsWith(QLatin1String("usb")))
            continue;
        const QString dir = base + QLatin1Char('/') + entry;
        // This skips only a HID class declared for the whole device; devices that declare class
        // per interface are caught by allHid below.
        if (readAttribute(dir, "bDeviceClass") == QLatin1String(kHubClass) ||
            readAttribute(dir, "bDeviceClass") == QLatin1String(kHidClass))
            continue;
        DeviceRecord device;
        device.vendorId = readHexId(dir, "idVendor");
        device.productId = readHexId(dir, "idProduct");
        device.manufacturer = readAttribute(dir, "manufacturer");
        device.product = readAttribute(dir, "product");
        device.serial = readAttribute(dir, "serial");
        device.description = device.product;
        device.instanceId = entry;
        device.location = entry;
        device.hardwareId = QStringLiteral("USB\\VID_%1&PID_%2")
                                .arg(device.vendorId, 4, 16, QLatin1Char('0'))
                                .arg(device.productId, 4, 16, QLatin1Char('0'))
                                .toUpper();
        device.status = 2;
        for (const QString& interface : interfacesOf(entries, entry))
            device.functions.append(readInterface(base + QLatin1Char('/') + interface, interface, device));
        if (!allHid(device.functions))
            devices.append(device);
    }
    return devices;
}

QString UsbPlatformLinux::stableName(const QString& devicePath) const
{
    const QString byId = m_root + QStringLiteral("/dev/serial/by-id");
    // QDir::System lets through links to character devices, which QDir::Files alone would leave
    // out.
    const QFileInfoList links = QDir(byId).entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    const QString ttyName = QFileInfo(devicePath).fileName();
    for (const QFileInfo& link : links) {
        // Only file names are compared, so a relative target such as ../../ttyUSB0 matches
        // /dev/ttyUSB0; no matching link gives an empty name.
        if (link.isSymLink() && QFileInfo(link.symLinkTarget()).fileName() == ttyName)
            return QStringLiteral("/dev/serial/by-id/") + link.fileName();
    }
    return {};
}

const UsbPlatform& systemUsbPlatform()
{
    // A function-local static is built once on first call, so the environment variable is read
    // only then.
    static const UsbPlatformLinux platform(qEnvironmentVariable("CARDSUITE_SYSFS_ROOT", QStringLiteral("/")));
    return platform;
}
