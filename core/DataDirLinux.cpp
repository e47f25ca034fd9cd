#include "DataDir.h"
#include "DataDirPlatform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

QString defaultDataDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/cardsuite");
}

// A folder chosen with $CARDSUITE_HOME may be shared on purpose (a mount point, a group folder): only the
// folder's own mode and the program's files in it are changed, nothing below.
void closeDataFolderToOthers(const QString& dir)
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
