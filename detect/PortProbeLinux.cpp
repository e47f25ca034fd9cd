#include "DetectedPorts.h"

#include <QElapsedTimer>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// How long a port may take to answer "AT". Real cards answer in a few milliseconds; a port that says nothing
// for this long is a diagnostics or GPS port, or no modem at all.
constexpr int kAnswerMs = 1000;

class Fd
{
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }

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
    tio.c_cflag |= CLOCAL | CREAD;
    return ::tcsetattr(fd, TCSANOW, &tio) == 0;
}

} // namespace

bool probeSerialPortForAt(const QString& devicePath)
{
    Fd fd(::open(devicePath.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0 || !makeRaw(fd.get()))
        return false;
    ::tcflush(fd.get(), TCIOFLUSH);
    static const char kAt[] = "AT\r";
    if (::write(fd.get(), kAt, sizeof kAt - 1) != static_cast<ssize_t>(sizeof kAt - 1))
        return false;

    QByteArray reply;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < kAnswerMs) {
        pollfd p{fd.get(), POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(kAnswerMs - timer.elapsed()));
        if (ready <= 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL)))
            return false;
        char buffer[256];
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n <= 0)
            return false;
        reply.append(buffer, n);
        if (reply.contains("\nOK\r") || reply.contains("\nOK\n") || reply.startsWith("OK\r"))
            return true;
        if (reply.size() > 4096)
            return false;
    }
    return false;
}
