// libFuzzer target: what the kernel's sysfs says about a USB device and its serial interfaces, and what
// its ports answer to the AT probe. The input is cut at 0xFF bytes into the attribute files of one device
// with two interfaces; the last byte picks the probe's answers. The ports are then located as detection
// does on a real machine.
#include "DetectedPorts.h"
#include "UsbPlatformLinux.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

QTemporaryDir* g_dir = nullptr;

constexpr const char* kFiles[] = {
    "1-1/idVendor",      "1-1/idProduct",           "1-1/manufacturer",        "1-1/product",
    "1-1/bDeviceClass",  "1-1:1.0/interface",       "1-1:1.0/bInterfaceClass", "1-1:1.0/bInterfaceNumber",
    "1-1:1.2/interface", "1-1:1.2/bInterfaceClass", "1-1:1.2/bInterfaceNumber"};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_dir = new QTemporaryDir;
    const QString base = g_dir->filePath(QStringLiteral("sys/bus/usb/devices"));
    QDir().mkpath(base + QStringLiteral("/1-1:1.0/ttyUSB0"));
    QDir().mkpath(base + QStringLiteral("/1-1:1.2/ttyUSB2"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QList<QByteArray> parts = input.split('\xff');
    const QString base = g_dir->filePath(QStringLiteral("sys/bus/usb/devices/"));
    for (qsizetype i = 0; i < qsizetype(std::size(kFiles)); ++i) {
        QFile file(base + QLatin1String(kFiles[i]));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(i < parts.size() ? parts[i] : QByteArray());
    }
    const int answers = size > 0 ? data[size - 1] : 0;
    const UsbPlatformLinux platform(g_dir->path());
    (void)locateCardPorts(platform, [answers](const QString& path) {
        const int shift = path.endsWith(QLatin1Char('0')) ? 0 : 2;
        return static_cast<PortAnswer>(((answers >> shift) & 3) % 3);
    });
    return 0;
}
