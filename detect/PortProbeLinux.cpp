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

namespace {

enum class Final { None, Ok, Error };

// The final result among the complete lines of `reply`, if one came.
Final finalResult(const QByteArray& reply)
{
    for (QByteArray line : reply.split('\n')) {
        line = line.trimmed();
        if (line == "OK")
            return Final::Ok;
        if (line == "ERROR" || line.startsWith("+CME ERROR:") || line.startsWith("+CMS ERROR:") ||
            line == "COMMAND NOT SUPPORT")
            return Final::Error;
    }
    return Final::None;
}

// Sends one command and waits for its final result; None when the port says nothing in time.
Final ask(int fd, const QByteArray& command)
{
    ::tcflush(fd, TCIOFLUSH);
    const QByteArray line = command + '\r';
    if (::write(fd, line.constData(), size_t(line.size())) != line.size())
        return Final::None;
    QByteArray reply;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < kAnswerMs) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(kAnswerMs - timer.elapsed()));
        if (ready <= 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL)))
            return Final::None;
        char buffer[256];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            return Final::None;
        reply.append(buffer, n);
        const Final final = finalResult(reply.left(reply.lastIndexOf('\n') + 1));
        if (final != Final::None || reply.size() > 4096)
            return final;
    }
    return Final::None;
}

} // namespace

// A port speaks AT when it gives a final result to a bare AT, OK or ERROR (some cards refuse the bare AT);
// it is a control port when it also answers the identity or message-format question, which modem-only
// and diagnostics ports refuse.
PortAnswer probeSerialPortForAt(const QString& devicePath)
{
    Fd fd(::open(devicePath.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0 || !makeRaw(fd.get()))
        return PortAnswer::None;
    if (ask(fd.get(), "AT") == Final::None)
        return PortAnswer::None;
    if (ask(fd.get(), "AT+CGMI") == Final::Ok || ask(fd.get(), "AT+CMGF=?") == Final::Ok)
        return PortAnswer::Control;
    return PortAnswer::SpeaksAt;
}
