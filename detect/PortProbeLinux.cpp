// The AT probe over a Linux serial device.
#include "PortProbe.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Owns the descriptor and closes it when destroyed, so each return in probeSerialPortForAt
// releases the port; copies are deleted so it is closed once.
class FdLine final : public ProbeLine
{
public:
    explicit FdLine(int fd) : m_fd(fd) {}
    ~FdLine() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FdLine(const FdLine&) = delete;
    FdLine& operator=(const FdLine&) = delete;
    int get() const { return m_fd; }

    // TCIOFLUSH drops unread input and unsent output alike, so a late answer to an earlier command
    // is not read as the next one's.
    void discardPending() override { ::tcflush(m_fd, TCIOFLUSH); }

    bool write(const QByteArray& bytes) override
    {
        return ::write(m_fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    }

    QByteArray read(int timeoutMs, bool* failed) override
    {
        pollfd p{m_fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, timeoutMs);
        if (ready <= 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL))) {
            *failed = ready != 0; // an error or a hang-up; 0 is only the time running out
            return {};
        }
        char buffer[256];
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        // A zero-byte read after poll reported data counts as a failure, like an error.
        if (n <= 0) {
            *failed = true;
            return {};
        }
        return QByteArray(buffer, n);
    }

private:
    int m_fd;
};

bool makeRaw(int fd)
{
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0)
        return true; // not a terminal (a socket or pipe in tests): nothing to set
    ::cfmakeraw(&tio);
    ::cfsetspeed(&tio, B115200);
    // CLOCAL ignores the modem-status lines and CREAD turns the receiver on; raw mode passes the
    // bytes through unchanged.
    tio.c_cflag |= CLOCAL | CREAD;
    return ::tcsetattr(fd, TCSANOW, &tio) == 0;
}

} // namespace

PortAnswer probeSerialPortForAt(const QString& devicePath)
{
    // A failed open gives -1, which is never handed to makeRaw and which the destructor does not
    // close.
    FdLine port(::open(devicePath.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (port.get() < 0 || !makeRaw(port.get()))
        return PortAnswer::None;
    return probeLineForAt(port);
}
