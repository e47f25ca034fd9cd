// libFuzzer target: the card simulator's scenario files, which people write by hand. Any text loads or is
// refused with a line number; nothing in it may crash the simulator.
#include "Scenario.h"
#include "SimCard.h"
#include "SimPort.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

QTemporaryDir* g_dir = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_dir = new QTemporaryDir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = g_dir->filePath(QStringLiteral("fuzz.scn"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    SimCard card;
    SimFaults faults;
    QString error;
    (void)loadScenario(path, card, faults, &error);
    return 0;
}
