#pragma once

#include <QByteArray>
#include <QString>

// Replaces the file at `path` with `bytes` so that it is either wholly the new contents or still wholly the
// old: the bytes go to a temporary file beside it, which is renamed over the file only once every byte was
// written, flushed and synced to the disk. On a full disk (or any other write fault) the temporary file is
// removed, the old file stays as it was, and `error` (when given) says why.
//
// QSaveFile alone is not enough: Qt 6.4's commit() takes a failed final flush of its buffer for success and
// renames an empty or cut file over the old one.
//
// The new file is readable by its owner only when `privateFile` is set (the user's messages, contacts,
// totals, settings); otherwise it takes the mode an existing file had, or the umask's for a new one.
bool saveWholeFile(const QString& path, const QByteArray& bytes, QString* error = nullptr, bool privateFile = true);
