// libFuzzer target: the mobile broadband provider database as a damaged or foreign file may hold it. The
// input is the file; an IMSI lookup and a network lookup are made on it as the APN lookup makes them.
#include "ApnDatabase.h"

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
    const QString path = g_dir->filePath(QStringLiteral("serviceproviders.xml"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    file.close();
    QString network;
    QString error;
    ApnDatabase::lookupImsi(QStringLiteral("262011234567890"), &network, path, &error);
    ApnDatabase::lookup(QStringLiteral("310410"), path, &error);
    return 0;
}
