#include "Autostart.h"

#include "SystemErrorWin.h"

#include <QDir>

#include <windows.h>

namespace {

const wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t kValueName[] = L"cardsuite";

bool refuse(QString* error, LONG code)
{
    if (error)
        *error = systemErrorText(DWORD(code));
    return false;
}

// The command Explorer runs: the path quoted, since "C:\Program Files\..." holds a space and would
// otherwise be read as "C:\Program" with arguments.
QString runCommand(const QString& program)
{
    return u'"' + QDir::toNativeSeparators(program) + u'"';
}

} // namespace

QString Autostart::entryPath()
{
    return QStringLiteral("HKEY_CURRENT_USER\\%1\\%2")
        .arg(QString::fromWCharArray(kRunKey), QString::fromWCharArray(kValueName));
}

// Any value of that name starts something at logon, whatever its type: it counts as the entry, as any file
// of the entry's name does on Linux.
bool Autostart::isEnabled()
{
    DWORD bytes = 0; // asked for the size only: whether the value is there
    return RegGetValueW(HKEY_CURRENT_USER, kRunKey, kValueName, RRF_RT_ANY, nullptr, nullptr, &bytes) == ERROR_SUCCESS;
}

bool Autostart::setEnabled(bool enabled, const QString& program, QString* error)
{
    HKEY key = nullptr;
    const LONG opened = RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE | KEY_QUERY_VALUE,
                                        nullptr, &key, nullptr);
    if (opened != ERROR_SUCCESS)
        return refuse(error, opened);
    LONG result = ERROR_SUCCESS;
    if (enabled) {
        const QString command = runCommand(program);
        // REG_SZ counts its bytes with the terminating zero.
        result = RegSetValueExW(key, kValueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.utf16()),
                                DWORD((command.size() + 1) * sizeof(wchar_t)));
    } else {
        result = RegDeleteValueW(key, kValueName);
        if (result == ERROR_FILE_NOT_FOUND) // not there: what was asked for
            result = ERROR_SUCCESS;
    }
    RegCloseKey(key);
    return result == ERROR_SUCCESS || refuse(error, result);
}
