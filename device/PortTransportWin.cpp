// The card's control port on Windows: a COM port with overlapped I/O, or a TCP connection over Winsock.
#include "PortTransport.h"

#include "devcommand.h"

// winsock2.h before windows.h, which would otherwise pull in the old winsock.h.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <mutex>
#include <utility>

namespace {

constexpr int kConnectTimeoutMs = 5000;
constexpr DWORD kWriteTimeoutMs = 10000;
// A read waits for the driver's own time-out first; this much later it is cancelled from here, for drivers
// that ignore the time-outs they were given.
constexpr DWORD kReadSlackMs = 500;

class Handle
{
public:
    explicit Handle(HANDLE h = nullptr) : m_h(h) {}
    ~Handle()
    {
        if (m_h && m_h != INVALID_HANDLE_VALUE)
            CloseHandle(m_h);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return m_h; }
    HANDLE release() { return std::exchange(m_h, nullptr); }

private:
    HANDLE m_h;
};

HANDLE manualResetEvent()
{
    return CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

// Finishes an overlapped operation started on `file`: waits up to `timeoutMs` for it, cancels it when the
// time is up and waits for the cancel to land (the OVERLAPPED and the buffer must outlive the operation).
// Answers the bytes moved; `*error` is 0, or the operation's own error. The cancel of ours is no error: what
// the operation moved before it counts.
DWORD finishOverlapped(HANDLE file, OVERLAPPED* ov, DWORD timeoutMs, DWORD* error)
{
    DWORD moved = 0;
    *error = 0;
    const bool cancelled = WaitForSingleObject(ov->hEvent, timeoutMs) != WAIT_OBJECT_0;
    if (cancelled)
        CancelIoEx(file, ov);
    if (!GetOverlappedResult(file, ov, &moved, TRUE))
        *error = GetLastError();
    if (cancelled && *error == ERROR_OPERATION_ABORTED)
        *error = 0;
    return moved;
}

// ---- COM port ----

// The COM port is opened for overlapped I/O, so that a read can wait for bytes with a deadline while
// another thread writes (the V.250 abort is a "\r" written during a long command) or sleeps in
// WaitCommEvent for the card's announcements.
class SerialTransport final : public Transport
{
public:
    explicit SerialTransport(HANDLE port)
        : m_port(port), m_readEvent(manualResetEvent()), m_writeEvent(manualResetEvent()),
          m_watchEvent(manualResetEvent()), m_wake(manualResetEvent())
    {
    }
    ~SerialTransport() override { CancelIoEx(m_port.get(), nullptr); }

    bool ready() const { return m_readEvent.get() && m_writeEvent.get() && m_watchEvent.get() && m_wake.get(); }

    bool write(const QByteArray& bytes) override
    {
        const std::lock_guard<std::mutex> lock(m_writeMutex);
        qsizetype done = 0;
        while (done < bytes.size()) {
            OVERLAPPED ov{};
            ov.hEvent = m_writeEvent.get();
            DWORD written = 0;
            DWORD error = 0;
            if (WriteFile(m_port.get(), bytes.constData() + done, DWORD(bytes.size() - done), &written, &ov))
                written = finishOverlapped(m_port.get(), &ov, 0, &error);
            else if (GetLastError() == ERROR_IO_PENDING)
                written = finishOverlapped(m_port.get(), &ov, kWriteTimeoutMs, &error);
            else
                return false;
            if (error || written == 0)
                return false;
            done += written;
        }
        return true;
    }

    // The driver returns as soon as one byte is there (ReadIntervalTimeout and the multiplier MAXDWORD, the
    // constant the deadline), with everything that has arrived by then; with a deadline of 0 it returns at
    // once with what there is.
    QByteArray read(int timeoutMs, bool* gone) override
    {
        const std::lock_guard<std::mutex> lock(m_readMutex);
        const DWORD wait = DWORD(timeoutMs < 0 ? 0 : timeoutMs);
        if (wait != m_readTimeout) {
            COMMTIMEOUTS t{};
            t.ReadIntervalTimeout = MAXDWORD;
            t.ReadTotalTimeoutMultiplier = wait ? MAXDWORD : 0;
            t.ReadTotalTimeoutConstant = wait;
            t.WriteTotalTimeoutConstant = kWriteTimeoutMs;
            if (!SetCommTimeouts(m_port.get(), &t)) {
                *gone = true;
                return {};
            }
            m_readTimeout = wait;
        }
        char buffer[4096];
        OVERLAPPED ov{};
        ov.hEvent = m_readEvent.get();
        DWORD got = 0;
        DWORD error = 0;
        if (ReadFile(m_port.get(), buffer, sizeof buffer, &got, &ov))
            got = finishOverlapped(m_port.get(), &ov, 0, &error);
        else if (GetLastError() == ERROR_IO_PENDING)
            got = finishOverlapped(m_port.get(), &ov, wait + kReadSlackMs, &error);
        else
            error = GetLastError();
        // A pulled-out card fails every call on its handle (ERROR_ACCESS_DENIED, ERROR_BAD_COMMAND,
        // ERROR_DEVICE_REMOVED, ERROR_GEN_FAILURE, or ERROR_OPERATION_ABORTED when the driver ends the read
        // itself).
        if (error)
            *gone = true;
        return QByteArray(buffer, int(got));
    }

    Readiness waitForBytes() override
    {
        Readiness r = Readiness::Unsupported;
        while (r == Readiness::Unsupported)
            r = waitCommEvent();
        return r;
    }

    void wake() override { SetEvent(m_wake.get()); }

private:
    // EV_RXCHAR is set when a byte arrives after the wait began; bytes that came before are seen in the input
    // queue's count, taken once the wait is under way so that none slips between the two. Answers
    // Unsupported (to the loop above, which waits again) when the wait ended without an event.
    Readiness waitCommEvent()
    {
        OVERLAPPED ov{};
        ov.hEvent = m_watchEvent.get();
        DWORD mask = 0;
        if (WaitCommEvent(m_port.get(), &mask, &ov))
            return mask ? Readiness::Bytes : Readiness::Unsupported;
        if (GetLastError() != ERROR_IO_PENDING)
            return Readiness::Gone;
        DWORD errors = 0;
        COMSTAT status{};
        const bool portThere = ClearCommError(m_port.get(), &errors, &status);
        DWORD which = WAIT_OBJECT_0;
        if (portThere && status.cbInQue == 0) {
            const HANDLE events[2] = {m_watchEvent.get(), m_wake.get()};
            which = WaitForMultipleObjects(2, events, FALSE, INFINITE);
        }
        const bool ended = portThere && status.cbInQue == 0 && which == WAIT_OBJECT_0;
        if (!ended)
            CancelIoEx(m_port.get(), &ov);
        DWORD unused = 0;
        const bool ok = GetOverlappedResult(m_port.get(), &ov, &unused, TRUE);
        if (!portThere || (ended && !ok))
            return Readiness::Gone;
        if (status.cbInQue > 0)
            return Readiness::Bytes;
        if (which != WAIT_OBJECT_0) {
            ResetEvent(m_wake.get());
            return Readiness::Woken;
        }
        return mask ? Readiness::Bytes : Readiness::Unsupported;
    }

    Handle m_port;
    Handle m_readEvent;
    Handle m_writeEvent;
    Handle m_watchEvent;
    Handle m_wake;
    std::mutex m_readMutex;
    std::mutex m_writeMutex;
    DWORD m_readTimeout = MAXDWORD; // the read deadline the port's time-outs are set for
};

int serialOpenResult(DWORD error)
{
    switch (error) {
    case ERROR_ACCESS_DENIED: // a COM port held by another program
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY:
        return DEV_ERR_PORT_BUSY;
    default: // ERROR_FILE_NOT_FOUND and the like: no such port
        return DEV_ERR_NO_CARD;
    }
}

// Raw 8N1 at 115200 baud with DTR and RTS on (USB cards ignore the speed, and many answer only with DTR
// raised), no flow control and no character replaced or dropped.
bool makeRaw(HANDLE port)
{
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(port, &dcb))
        return false;
    dcb.BaudRate = CBR_115200;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fAbortOnError = FALSE;
    return SetCommState(port, &dcb) && SetCommMask(port, EV_RXCHAR) &&
           PurgeComm(port, PURGE_RXABORT | PURGE_RXCLEAR | PURGE_TXABORT | PURGE_TXCLEAR);
}

// "COM5" is a DOS name that only COM1 to COM9 may use bare; the device namespace form works for all.
QString devicePath(const QString& port)
{
    return port.startsWith(QLatin1String("\\\\.\\")) ? port : QStringLiteral("\\\\.\\") + port;
}

// Opened exclusively (share mode 0): a second program, or a second open of ours, gets ERROR_ACCESS_DENIED.
std::unique_ptr<Transport> openSerial(const QString& port, int* result)
{
    const QString path = devicePath(port);
    Handle h(CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                         OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr));
    if (h.get() == INVALID_HANDLE_VALUE) {
        *result = serialOpenResult(GetLastError());
        return nullptr;
    }
    if (!makeRaw(h.get())) {
        *result = DEV_ERR_NO_CARD;
        return nullptr;
    }
    auto transport = std::make_unique<SerialTransport>(h.release());
    if (!transport->ready()) {
        *result = DEV_ERR_NO_CARD;
        return nullptr;
    }
    *result = DEV_OK;
    return transport;
}

// ---- TCP ----

bool winsockReady()
{
    static const bool ready = [] {
        WSADATA data{};
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return ready;
}

// The socket is non-blocking (WSAEventSelect makes it so): reads and writes wait in WSAPoll, the watch
// between commands on the socket's event and the wake event together.
class TcpTransport final : public Transport
{
public:
    TcpTransport(SOCKET s, HANDLE netEvent) : m_socket(s), m_netEvent(netEvent), m_wake(manualResetEvent()) {}
    ~TcpTransport() override { closesocket(m_socket); }

    bool ready() const { return m_wake.get() != nullptr; }

    bool write(const QByteArray& bytes) override
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const int n = send(m_socket, bytes.constData() + done, int(bytes.size() - done), 0);
            if (n > 0) {
                done += n;
                continue;
            }
            if (WSAGetLastError() != WSAEWOULDBLOCK || !pollFor(POLLWRNORM, 1000))
                return false;
        }
        return true;
    }

    QByteArray read(int timeoutMs, bool* gone) override
    {
        QByteArray bytes = receive(gone);
        if (bytes.isEmpty() && !*gone && timeoutMs > 0 && pollFor(POLLRDNORM, timeoutMs))
            bytes = receive(gone);
        return bytes;
    }

    // FD_READ and FD_CLOSE are recorded once each until recv() is called again; the record is taken (and
    // the event reset) before the wait, and bytes already waiting answer at once.
    Readiness waitForBytes() override
    {
        for (;;) {
            WSANETWORKEVENTS happened{};
            if (WSAEnumNetworkEvents(m_socket, m_netEvent.get(), &happened) != 0)
                return Readiness::Gone;
            u_long waiting = 0;
            if ((happened.lNetworkEvents & (FD_READ | FD_CLOSE)) ||
                (ioctlsocket(m_socket, FIONREAD, &waiting) == 0 && waiting > 0))
                return Readiness::Bytes; // a close is told by read(), after the bytes before it
            const HANDLE events[2] = {m_netEvent.get(), m_wake.get()};
            if (WaitForMultipleObjects(2, events, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
                ResetEvent(m_wake.get());
                return Readiness::Woken;
            }
        }
    }

    void wake() override { SetEvent(m_wake.get()); }

private:
    QByteArray receive(bool* gone)
    {
        char buffer[4096];
        const int n = recv(m_socket, buffer, sizeof buffer, 0);
        if (n > 0)
            return QByteArray(buffer, n);
        // 0: the far end closed; a reset or any error other than "nothing yet": the card is gone.
        if (n == 0 || WSAGetLastError() != WSAEWOULDBLOCK)
            *gone = true;
        return {};
    }

    bool pollFor(short events, int timeoutMs)
    {
        WSAPOLLFD p{};
        p.fd = m_socket;
        p.events = events;
        return WSAPoll(&p, 1, timeoutMs) > 0;
    }

    SOCKET m_socket;
    Handle m_netEvent;
    Handle m_wake;
};

bool connectWithin(SOCKET s, const ADDRINFOW* a)
{
    if (connect(s, a->ai_addr, int(a->ai_addrlen)) == 0)
        return true;
    if (WSAGetLastError() != WSAEWOULDBLOCK)
        return false;
    WSAPOLLFD p{};
    p.fd = s;
    p.events = POLLWRNORM;
    if (WSAPoll(&p, 1, kConnectTimeoutMs) <= 0 || (p.revents & (POLLERR | POLLHUP)))
        return false;
    int error = 0;
    int length = sizeof error;
    return getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) == 0 && error == 0;
}

std::unique_ptr<TcpTransport> connectTo(const ADDRINFOW* a)
{
    const SOCKET s = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
    if (s == INVALID_SOCKET)
        return nullptr;
    Handle netEvent(WSACreateEvent());
    const BOOL one = TRUE;
    if (!netEvent.get() || WSAEventSelect(s, netEvent.get(), FD_READ | FD_CLOSE) != 0 || !connectWithin(s, a)) {
        closesocket(s);
        return nullptr;
    }
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
    auto transport = std::make_unique<TcpTransport>(s, netEvent.release());
    return transport->ready() ? std::move(transport) : nullptr;
}

std::unique_ptr<Transport> openTcp(const QString& port, int* result)
{
    *result = DEV_ERR_NO_CARD;
    TcpPortName name;
    if (!parseTcpPortName(port, &name) || !winsockReady())
        return nullptr;
    ADDRINFOW hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    ADDRINFOW* list = nullptr;
    const QString service = QString::number(name.port);
    if (GetAddrInfoW(reinterpret_cast<const wchar_t*>(name.host.utf16()),
                     reinterpret_cast<const wchar_t*>(service.utf16()), &hints, &list) != 0)
        return nullptr;
    std::unique_ptr<TcpTransport> transport;
    for (const ADDRINFOW* a = list; a && !transport; a = a->ai_next)
        transport = connectTo(a);
    FreeAddrInfoW(list);
    if (transport)
        *result = DEV_OK;
    return transport;
}

} // namespace

std::unique_ptr<Transport> openPortTransport(const QString& port, int* result)
{
    return port.startsWith(QLatin1String("tcp:")) ? openTcp(port, result) : openSerial(port, result);
}
