/*
 * Opens the card's control port on Linux, a serial tty or a TCP connection, and wraps the
 * descriptor in an FdTransport. openPortTransport picks the path by the "tcp:" prefix: openSerial
 * opens, locks and makes the tty raw, and openTcp resolves the name and tries each address in
 * turn. Both leave the descriptor non-blocking, so FdTransport's reads and writes wait in poll(2),
 * and wake() from another thread interrupts waitForBytes() through a pipe.
 */
#include "PortTransport.h"

#include "devcommand.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int kConnectTimeoutMs = 5000;

// A file descriptor read with poll(2); both the tty and the socket are non-blocking. A pipe of its own wakes
// a thread that sleeps in waitForBytes().
class FdTransport final : public Transport
{
public:
    FdTransport(int fd, bool socket) : m_fd(fd), m_socket(socket)
    {
        // If the pipe cannot be made, both ends stay -1, the destructor skips closing them and
        // waitForBytes() answers Unsupported.
        if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0)
            m_wake[0] = m_wake[1] = -1;
    }
    ~FdTransport() override
    {
        ::close(m_fd);
        if (m_wake[0] >= 0) {
            ::close(m_wake[0]);
            ::close(m_wake[1]);
        }
    }

    Readiness waitForBytes() override
    {
        if (m_wake[0] < 0)
            return Readiness::Unsupported;
        pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        // Blocks with no time-out until the port has bytes or wake() has written; a signal's EINTR
        // restarts the wait.
        while (::poll(fds, 2, -1) < 0) {
            if (errno != EINTR)
                return Readiness::Unsupported;
        }
        // A wake wins over bytes that are also ready; the pipe is drained so that an old wake does
        // not end the next wait at once.
        if (fds[1].revents & POLLIN) {
            char drained[16];
            while (::read(m_wake[0], drained, sizeof drained) > 0) {
            }
            return Readiness::Woken;
        }
        // A tty whose USB device vanished hangs up; a socket's peer closing is POLLIN, and read() tells it.
        if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))
            return Readiness::Gone;
        return Readiness::Bytes;
    }

    void wake() override
    {
        const char wake = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_wake[1], &wake, 1);
    }

    bool write(const QByteArray& bytes) override
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            // MSG_NOSIGNAL makes a send to a closed peer fail with EPIPE instead of raising
            // SIGPIPE.
            const ssize_t n = m_socket ? ::send(m_fd, bytes.constData() + done, bytes.size() - done, MSG_NOSIGNAL)
                                       : ::write(m_fd, bytes.constData() + done, bytes.size() - done);
            if (n > 0) {
                done += n;
                continue;
            }
            // A zero, EAGAIN or EINTR result waits up to one second for room; a second without
            // room, or an error on the descriptor, fails the whole write.
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                return false;
            pollfd p{m_fd, POLLOUT, 0};
            if (::poll(&p, 1, 1000) <= 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL)))
                return false;
        }
        return true;
    }

    QByteArray read(int timeoutMs, bool* gone) override
    {
        pollfd p{m_fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, timeoutMs);
        if (ready < 0)
            return {};
        if (ready == 0)
            return {};
        char buffer[4096];
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n > 0)
            return QByteArray(buffer, n);
        // A hang-up, a vanished USB device (EIO) or a closed connection: the card is gone.
        if (n == 0 || (errno != EAGAIN && errno != EINTR) || (p.revents & (POLLHUP | POLLERR | POLLNVAL)))
            *gone = true;
        return {};
    }

private:
    int m_fd;
    bool m_socket;
    int m_wake[2] = {-1, -1};
};

int openErrorResult(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return DEV_ERR_PERMISSION;
    case EBUSY:
    // openSerial passes flock's EWOULDBLOCK on as EBUSY, so both land here as a busy port.
    case EWOULDBLOCK:
        return DEV_ERR_PORT_BUSY;
    default:
        return DEV_ERR_NO_CARD;
    }
}

// Raw 8N1 at 115200 baud; the speed means little on USB cards, but a real serial line needs one.
bool makeRaw(int fd)
{
    termios t{};
    if (::tcgetattr(fd, &t) != 0)
        return false;
    ::cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cflag &= ~CRTSCTS;
    // VMIN and VTIME at 0 make read() return at once with whatever is queued, leaving all waiting
    // to poll(2).
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    ::cfsetispeed(&t, B115200);
    ::cfsetospeed(&t, B115200);
    if (::tcsetattr(fd, TCSANOW, &t) != 0)
        return false;
    ::tcflush(fd, TCIOFLUSH);
    return true;
}

// TIOCEXCL keeps other programs from opening the tty; the lock keeps out those that run as root, for
// whom TIOCEXCL does not hold, as long as they lock too (ModemManager and pppd do).
std::unique_ptr<Transport> openSerial(const QString& path, int* result)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *result = openErrorResult(errno);
        return nullptr;
    }
    // The lock is tried first; whichever call fails, its errno picks the result and the descriptor
    // is closed.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ioctl(fd, TIOCEXCL) != 0) {
        *result = openErrorResult(errno == EWOULDBLOCK ? EBUSY : errno);
        ::close(fd);
        return nullptr;
    }
    if (!makeRaw(fd)) {
        *result = DEV_ERR_NO_CARD;
        ::close(fd);
        return nullptr;
    }
    *result = DEV_OK;
    return std::make_unique<FdTransport>(fd, false);
}

// On a non-blocking socket connect() usually reports EINPROGRESS; writability within
// kConnectTimeoutMs ends the attempt and SO_ERROR tells whether it succeeded. Answers 0 or an
// errno value.
int connectWithin(int fd, const addrinfo* a)
{
    if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0)
        return 0;
    if (errno != EINPROGRESS)
        return errno;
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, kConnectTimeoutMs) <= 0)
        return ETIMEDOUT;
    int error = 0;
    socklen_t length = sizeof error;
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
    return error;
}

std::unique_ptr<Transport> openTcp(const QString& port, int* result)
{
    *result = DEV_ERR_NO_CARD;
    TcpPortName name;
    if (!parseTcpPortName(port, &name))
        return nullptr;
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (::getaddrinfo(name.host.toUtf8().constData(), QByteArray::number(name.port).constData(), &hints, &list) != 0)
        return nullptr;
    std::unique_ptr<Transport> transport;
    // Tries each resolved address in turn and stops at the first that connects; each failed socket
    // is closed.
    for (const addrinfo* a = list; a && !transport; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        if (connectWithin(fd, a) == 0) {
            // TCP_NODELAY sends short commands at once instead of holding them back to coalesce.
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            transport = std::make_unique<FdTransport>(fd, true);
        } else {
            ::close(fd);
        }
    }
    ::freeaddrinfo(list);
    if (transport)
        *result = DEV_OK;
    return transport;
}

} // namespace

std::unique_ptr<Transport> openPortTransport(const QString& port, int* result)
{
    return port.startsWith(QLatin1String("tcp:")) ? openTcp(port, result) : openSerial(port, result);
}
