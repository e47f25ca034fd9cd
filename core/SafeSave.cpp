#include "SafeSave.h"

#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool fail(QSaveFile& file, QString* error, const QString& reason)
{
    if (error)
        *error = reason.isEmpty() ? file.errorString() : reason;
    file.cancelWriting();
    return false;
}

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

} // namespace

bool saveWholeFile(const QString& path, const QByteArray& bytes, QString* error, bool privateFile)
{
    QSaveFile file(path);
    // Unbuffered: each write reaches the system at once, so a full disk shows in its own return value.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(file, error, {});
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0)
            return fail(file, error, {});
        done += n;
    }
    if (!file.flush() || file.error() != QFileDevice::NoError)
        return fail(file, error, {});
    const int fd = file.handle();
    if (privateFile && fd >= 0 && ::fchmod(fd, S_IRUSR | S_IWUSR) != 0)
        return fail(file, error, systemError(errno));
    // Some file systems allocate blocks only when the data is synced: a full disk may show only here.
    if (fd >= 0 && ::fsync(fd) != 0)
        return fail(file, error, systemError(errno));
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
