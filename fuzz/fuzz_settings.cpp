// libFuzzer target: AppSetting.ini and Profile.ini as a user or another program may have left them. The
// input is split at the first 0xFF byte into the two files; both are read as the program reads them, the
// default profile's APN is checked as the dial checks it, and the card port named in [Card] is looked at.
#include "AppSettings.h"
#include "DialProfile.h"
#include "PortTransport.h"
#include "PppDialler.h"
#include "ProcessState.h"
#include "d_setINI.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

QTemporaryDir* g_dir = nullptr;

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setSavingEnabled(false); // no logs.txt in the fuzzer's folder
    g_dir = new QTemporaryDir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype cut = input.indexOf('\xff');
    const QString app = g_dir->filePath(QStringLiteral("AppSetting.ini"));
    const QString profile = g_dir->filePath(QStringLiteral("Profile.ini"));
    writeFile(app, cut < 0 ? input : input.left(cut));
    writeFile(profile, cut < 0 ? QByteArray() : input.mid(cut + 1));

    (void)d_setINI::isSound(input.left(cut));
    {
        const d_setINI store(app);
        AppSettings settings;
        loadSettings(store, settings);
        TcpPortName name;
        if (parseTcpPortName(store.readValue(QStringLiteral("Card"), QStringLiteral("ControlPort")), &name) &&
            (name.host.isEmpty() || name.port == 0))
            std::abort();
    }
    // What the dial would take from the default profile: an APN that could reach pppd's chat is checked.
    (void)PppDialler::validApn(readDefaultProfile(profile).apn);
    return 0;
}
