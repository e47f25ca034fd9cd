#include "InstallerLauncher.h"

#include "SystemErrorWin.h"

#include <QDir>
#include <QFileInfo>

#include <windows.h>

#include <shellapi.h>

// ShellExecuteEx rather than CreateProcess: an installer that asks for administrator rights in its manifest
// needs the consent prompt, which only the shell shows (CreateProcess fails with ERROR_ELEVATION_REQUIRED).
bool SystemInstallerLauncher::start(const QString& installer, QString* error)
{
    const QFileInfo file(installer);
    const QString path = QDir::toNativeSeparators(file.absoluteFilePath());
    const QString folder = QDir::toNativeSeparators(file.absolutePath());
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    // NOASYNC: the program ends right after this; the start must be complete when it returns. NO_UI: a
    // failure is told in the program's own box, in the user's language.
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpFile = reinterpret_cast<const wchar_t*>(path.utf16());
    info.lpDirectory = reinterpret_cast<const wchar_t*>(folder.utf16());
    info.nShow = SW_SHOWNORMAL;
    if (ShellExecuteExW(&info))
        return true;
    // ERROR_CANCELLED when the user declined the consent prompt.
    *error = systemErrorText(GetLastError());
    return false;
}
