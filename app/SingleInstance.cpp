#include "SingleInstance.h"

#include "DataDir.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr QByteArrayView kRaise = "raise\n";

// Nothing when the path does not fit a socket address (a data folder deep in the tree).
std::optional<sockaddr_un> socketAddress(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    sockaddr_un address{};
    if (encoded.size() >= qsizetype(sizeof(address.sun_path)))
        return std::nullopt;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    return address;
}

const sockaddr* asSockaddr(const sockaddr_un& address)
{
    return reinterpret_cast<const sockaddr*>(&address);
}

// Only the user's own processes may ask: the socket's mode is set after it is made, and a peer could slip in
// between.
bool sameUser(int peer)
{
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    return ::getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 && credentials.uid == ::getuid();
}

} // namespace

SingleInstance::SingleInstance(const QString& dataFolder, QObject* parent)
    : QObject(parent), m_key(keyFor(dataFolder)), m_socketPath(socketPathFor(dataFolder))
{
}

QString SingleInstance::socketPathFor(const QString& dataFolder)
{
    return QDir(privateRuntimeFolder(dataFolder)).filePath(keyFor(dataFolder));
}

SingleInstance::~SingleInstance()
{
    if (m_server >= 0) {
        ::close(m_server);
        QFile::remove(m_socketPath);
    }
    if (m_lock >= 0)
        ::close(m_lock);
}

QString SingleInstance::keyFor(const QString& dataFolder)
{
    const QString canonical = QFileInfo(dataFolder).canonicalFilePath();
    const QByteArray digest =
        QCryptographicHash::hash((canonical.isEmpty() ? dataFolder : canonical).toUtf8(), QCryptographicHash::Sha256)
            .toHex()
            .left(16);
    return QStringLiteral("cardsuite-%1-%2").arg(::getuid()).arg(QString::fromLatin1(digest));
}

bool SingleInstance::claim()
{
    const QByteArray lockPath = QFile::encodeName(m_socketPath + QStringLiteral(".lock"));
    const int lock = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    // No lock can be made here, or the file is someone else's (who could hold it to keep the program from
    // starting): run rather than refuse.
    struct stat info {
    };
    if (lock < 0 || ::fstat(lock, &info) != 0 || info.st_uid != ::getuid()) {
        if (lock >= 0)
            ::close(lock);
        return true;
    }
    if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        ::close(lock);
        if (!held)
            return true;
        askRunningInstance();
        return false;
    }
    m_lock = lock;
    listen(); // without the socket the program still runs; a second start then only ends
    return true;
}

bool SingleInstance::listen()
{
    const std::optional<sockaddr_un> address = socketAddress(m_socketPath);
    if (!address)
        return false;
    m_server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_server < 0)
        return false;
    ::unlink(address->sun_path); // ours alone now: whatever is there was left by a dead instance
    if (::bind(m_server, asSockaddr(*address), sizeof(*address)) != 0 || ::chmod(address->sun_path, 0600) != 0 ||
        ::listen(m_server, 4) != 0) {
        ::close(m_server);
        m_server = -1;
        return false;
    }
    auto* notifier = new QSocketNotifier(m_server, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &SingleInstance::acceptPeers);
    return true;
}

void SingleInstance::acceptPeers()
{
    int peer;
    while ((peer = ::accept4(m_server, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0) {
        if (!sameUser(peer)) {
            ::close(peer);
            continue;
        }
        auto* notifier = new QSocketNotifier(peer, QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this, peer, notifier] { readPeer(peer, notifier); });
    }
}

// A peer says its line and goes; one that says anything else, or nothing, is closed as well.
void SingleInstance::readPeer(int peer, QSocketNotifier* notifier)
{
    char buffer[64];
    const ssize_t got = ::read(peer, buffer, sizeof(buffer));
    if (got < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    notifier->setEnabled(false);
    notifier->deleteLater();
    ::close(peer);
    if (got > 0 && QByteArrayView(buffer, got).startsWith(kRaise))
        emit raiseRequested();
}

void SingleInstance::askRunningInstance()
{
    const std::optional<sockaddr_un> address = socketAddress(m_socketPath);
    if (!address)
        return;
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return;
    // A Unix socket's connect and a write this short complete at once, or fail at once.
    if (::connect(socket, asSockaddr(*address), sizeof(*address)) == 0)
        (void)!::write(socket, kRaise.data(), size_t(kRaise.size()));
    ::close(socket);
}
