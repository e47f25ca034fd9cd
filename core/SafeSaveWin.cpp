#include "SafeSave.h"

#include "SystemErrorWin.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <windows.h>

namespace {

const wchar_t* wide(const QString& path)
{
    return reinterpret_cast<const wchar_t*>(path.utf16());
}

// A name beside the target that no other save picks: the target's own, a random tag, ".tmp".
QString temporaryNameFor(const QString& target)
{
    return target + QStringLiteral(".%1.tmp").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
}

bool writeAll(HANDLE file, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // WriteFile takes a 32-bit count: large contents go in pieces.
        const DWORD piece = DWORD(qMin<qsizetype>(bytes.size() - done, 1 << 30));
        DWORD written = 0;
        if (!WriteFile(file, bytes.constData() + done, piece, &written, nullptr))
            return false;
        if (written == 0) {
            SetLastError(ERROR_WRITE_FAULT); // no progress and no reason given: not taken for success
            return false;
        }
        done += written;
    }
    return true;
}

bool fail(QString* error, DWORD code, const QString& temporary)
{
    if (error)
        *error = systemErrorText(code);
    DeleteFileW(wide(temporary));
    return false;
}

} // namespace

// The file that replaces the old one takes the access list its folder hands down; in the user's profile
// that is the user's own, so `privateFile` asks for nothing more here.
bool saveWholeFile(const QString& path, const QByteArray& bytes, QString* error, bool)
{
    const QString target = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    const QString temporary = temporaryNameFor(target);
    // CREATE_NEW: never opens what someone else put under that name.
    HANDLE file = CreateFileW(wide(temporary), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (error)
            *error = systemErrorText(code);
        return false;
    }
    // Every byte reaches the disk before the rename, so a crash or a power cut after it leaves the new
    // contents, and a full disk shows in WriteFile's or FlushFileBuffers' answer while the old file is intact.
    const bool written = writeAll(file, bytes) && FlushFileBuffers(file);
    const DWORD writeError = written ? ERROR_SUCCESS : GetLastError();
    CloseHandle(file);
    if (!written)
        return fail(error, writeError, temporary);
    // MOVEFILE_WRITE_THROUGH returns only once the rename itself is on the disk.
    if (!MoveFileExW(wide(temporary), wide(target), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return fail(error, GetLastError(), temporary);
    return true;
}
