/*
 * Picks the data folder, creates and enters it, then narrows its access. It also probes whether
 * the working directory takes new files.
 */
#include "DataDir.h"

#include "DataDirPlatform.h"

#include <QDir>
#include <QTemporaryFile>

QString dataDirectory()
{
    // A relative value is made absolute against the working directory as it stands now.
    const QString home = qEnvironmentVariable("CARDSUITE_HOME");
    if (!home.isEmpty())
        return QDir(home).absolutePath();
    return defaultDataDirectory();
}

bool enterDataDirectory(QString* error)
{
    const QString dir = dataDirectory();
    if (!QDir().mkpath(dir)) {
        if (error)
            *error = QStringLiteral("cannot create the data folder %1").arg(QDir::toNativeSeparators(dir));
        return false;
    }
    if (!QDir::setCurrent(dir)) {
        if (error)
            *error = QStringLiteral("cannot enter the data folder %1").arg(QDir::toNativeSeparators(dir));
        return false;
    }
    // Runs only after the folder has been entered, so a failed step leaves permissions untouched.
    closeDataFolderToOthers(dir);
    return true;
}

bool workingDirectoryWritable(QString* reason)
{
    // QTemporaryFile deletes the probe when it goes out of scope.
    QTemporaryFile probe(QStringLiteral(".write-probe-XXXXXX"));
    if (probe.open() && probe.write("x", 1) == 1 && probe.flush())
        return true;
    if (reason)
        *reason = probe.errorString();
    return false;
}
