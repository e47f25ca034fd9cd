/*
 * Starts a downloaded installer as a detached process, choosing the command from the file's
 * extension and from which helper programs `findExecutable` finds on the PATH.
 */
#include "InstallerLauncher.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

QStringList SystemInstallerLauncher::command(const QString& installer, bool hasPkexec, bool hasXdgOpen)
{
    const QString path = QFileInfo(installer).absoluteFilePath();
    // The match is case-insensitive, so ".DEB" also counts. Any other file is run directly by its
    // absolute path.
    if (!path.endsWith(QLatin1String(".deb"), Qt::CaseInsensitive))
        return {path};
    // -y: the user already said yes, and the detached apt-get has no terminal to ask on.
    if (hasPkexec)
        return {QStringLiteral("pkexec"), QStringLiteral("apt-get"), QStringLiteral("install"), QStringLiteral("-y"),
                path};
    if (hasXdgOpen)
        return {QStringLiteral("xdg-open"), path};
    // With neither helper present, the empty list makes `start` report the reason.
    return {};
}

bool SystemInstallerLauncher::start(const QString& installer, QString* error)
{
    const bool pkexec = !QStandardPaths::findExecutable(QStringLiteral("pkexec")).isEmpty();
    const bool xdgOpen = !QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty();
    QStringList args = command(installer, pkexec, xdgOpen);
    if (args.isEmpty()) {
        *error = QStringLiteral("neither pkexec nor xdg-open is installed");
        return false;
    }
    // The first word is the program and the rest are its arguments.
    const QString program = args.takeFirst();
    QProcess process;
    process.setProgram(program);
    process.setArguments(args);
    // Detached, the process keeps running after this program ends.
    if (!process.startDetached()) {
        *error = process.errorString();
        return false;
    }
    return true;
}
