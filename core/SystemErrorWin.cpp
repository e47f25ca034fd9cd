/*
 * Turns a Win32 error code into the system's own text and frees the buffer the system allocated
 * for it.
 */
#include "SystemErrorWin.h"

#include <windows.h>

QString systemErrorText(unsigned long code)
{
    wchar_t* text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    // When the system has no text for the code, only the number is reported, such as "system error
    // 5".
    if (length == 0 || !text)
        return QStringLiteral("system error %1").arg(code);
    // The system's messages end in a line break.
    const QString message = QString::fromWCharArray(text, int(length)).trimmed();
    LocalFree(text);
    return message;
}
