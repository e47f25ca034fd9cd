#include "DataDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <sys/stat.h>
#include <unistd.h>

QString dataDirectory()
{
    const QString home = qEnvironmentVariable("CARDSUITE_HOME");
    if (!home.isEmpty())
        return QDir(home).absolutePath();
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/cardsuite");
}

namespace {

// A folder chosen with $CARDSUITE_HOME may be shared on purpose (a mount point, a group folder): only the
// folder's own mode and the program's files in it are changed, nothing below.
void closeToOthers(const QString& dir)
{
    const QByteArray path = QFile::encodeName(dir);
    struct stat info {
    };
    if (::stat(path.constData(), &info) == 0 && info.st_uid == ::getuid() && (info.st_mode & 077) != 0)
        ::chmod(path.constData(), info.st_mode & 0700);
    const QDir folder(dir);
    for (const QFileInfo& file : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        const QByteArray name = QFile::encodeName(file.absoluteFilePath());
        if (::lstat(name.constData(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::getuid() &&
            (info.st_mode & 077) != 0)
            ::chmod(name.constData(), info.st_mode & 0700);
    }
}

} // namespace

bool enterDataDirectory(QString* error)
{
    const QString dir = dataDirectory();
    if (!QDir().mkpath(dir)) {
        if (error)
            *error = QStringLiteral("cannot create the data folder %1").arg(dir);
        return false;
    }
    if (!QDir::setCurrent(dir)) {
        if (error)
            *error = QStringLiteral("cannot enter the data folder %1").arg(dir);
        return false;
    }
    closeToOthers(dir);
    return true;
}

bool workingDirectoryWritable(QString* reason)
{
    QTemporaryFile probe(QStringLiteral(".write-probe-XXXXXX"));
    if (probe.open() && probe.write("x", 1) == 1 && probe.flush())
        return true;
    if (reason)
        *reason = probe.errorString();
    return false;
}

QString privateRuntimeFolder(const QString& fallback)
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    struct stat info {
    };
    if (!runtime.isEmpty() && ::stat(runtime.constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
        info.st_uid == ::getuid() && (info.st_mode & 077) == 0)
        return QFile::decodeName(runtime);
    return fallback;
}
