#pragma once

#include <QString>
#include <QStringList>

// Hands a downloaded installer to whatever installs it on this system; the program ends right after, so
// the installer can replace it. Tests put a recording fake in its place.
class InstallerLauncher
{
public:
    virtual ~InstallerLauncher() = default;
    // True once the installer runs on its own; otherwise `error` says why it could not be started.
    virtual bool start(const QString& installer, QString* error) = 0;
};

// The system's installer: a Debian package goes to `pkexec apt-get install` (apt checks its dependencies,
// pkexec asks for the administrator's password), or to the desktop's software installer (xdg-open) where
// pkexec is missing; any other file is run as it is. On Windows the shell starts the installer (setup.exe),
// asking for the administrator's consent when its manifest requires it.
class SystemInstallerLauncher : public InstallerLauncher
{
public:
    bool start(const QString& installer, QString* error) override;

#ifndef Q_OS_WIN
    // The program and its arguments for an installer, given which helper programs exist; empty when none
    // can install it.
    static QStringList command(const QString& installer, bool hasPkexec, bool hasXdgOpen);
#endif
};
