// libFuzzer target: AppSetting.ini and Profile.ini as a user or another program may have left them. The
// input is split at the first 0xFF byte into the two files; both are read as the program reads them, the
// card port named in [Card] is looked at, and the profile a dial takes is checked as the dial checks it and,
// when it passes, turned into the options file pppd would read.
#include "AppSettings.h"
#include "CardTerms.h"
#include "PortTransport.h"
#include "PppDialler.h"
#include "ProcessState.h"
#include "ProfileStore.h"
#include "d_setINI.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace {

QTemporaryDir* g_dir = nullptr;

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

// A profile the dial would pass on must give pppd an options file of the known options alone: a user name or
// password that started a line of its own would be an option of the file's author.
void checkDialProfile(const ConnectionProfile& profile)
{
    if (profile.autoApn || !PppDialler::validApn(profile.apn) || !isLoginText(profile.user) ||
        !isLoginText(profile.password))
        return;
    static const char* const known[] = {"user \"", "password \"", "refuse-", "+ipv6", "noip"};
    const QList<QByteArray> lines = PppDialler::profileOptions(profile).split('\n');
    for (const QByteArray& line : lines) {
        if (!line.isEmpty() && std::none_of(std::begin(known), std::end(known),
                                            [&](const char* option) { return line.startsWith(option); }))
            std::abort();
    }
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
    }
    TcpPortName name;
    if (parseTcpPortName(namedCardPorts(app).first, &name) && (name.host.isEmpty() || name.port == 0))
        std::abort();
    const ProfileStore store(profile);
    (void)store.profiles();
    checkDialProfile(store.dialProfile());
    return 0;
}
