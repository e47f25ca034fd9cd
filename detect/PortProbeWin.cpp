// The AT probe over a Windows COM port. The read waits with the port's own time-outs: with the interval and
// multiplier at MAXDWORD and a constant, ReadFile returns as soon as a byte is there, or empty once the
// constant has passed.
#include "PortProbe.h"

#include <windows.h>

namespace {

class ComLine final : public ProbeLine
{
public:
    explicit ComLine(HANDLE port) : m_port(port) {}
    ~ComLine() override
    {
        if (m_port != INVALID_HANDLE_VALUE)
            CloseHandle(m_port);
    }
    ComLine(const ComLine&) = delete;
    ComLine& operator=(const ComLine&) = delete;
    HANDLE get() const { return m_port; }

    void discardPending() override { PurgeComm(m_port, PURGE_RXCLEAR | PURGE_TXCLEAR); }

    bool write(const QByteArray& bytes) override
    {
        DWORD written = 0;
        return WriteFile(m_port, bytes.constData(), DWORD(bytes.size()), &written, nullptr) &&
               written == DWORD(bytes.size());
    }

    QByteArray read(int timeoutMs, bool* failed) override
    {
        COMMTIMEOUTS timeouts{};
        timeouts.ReadIntervalTimeout = MAXDWORD;
        timeouts.ReadTotalTimeoutMultiplier = MAXDWORD;
        timeouts.ReadTotalTimeoutConstant = DWORD(qMax(1, timeoutMs));
        timeouts.WriteTotalTimeoutConstant = 1000;
        char buffer[256];
        DWORD n = 0;
        if (!SetCommTimeouts(m_port, &timeouts) || !ReadFile(m_port, buffer, sizeof buffer, &n, nullptr)) {
            *failed = true;
            return {};
        }
        return QByteArray(buffer, qsizetype(n));
    }

private:
    HANDLE m_port;
};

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
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fNull = FALSE;
    dcb.fAbortOnError = FALSE;
    return SetCommState(port, &dcb) != 0;
}

} // namespace

PortAnswer probeSerialPortForAt(const QString& devicePath)
{
    // "\\.\" reaches COM10 and above, which the plain name does not.
    const QString path =
        devicePath.startsWith(QLatin1String("\\\\.\\")) ? devicePath : QStringLiteral("\\\\.\\") + devicePath;
    ComLine port(CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                             OPEN_EXISTING, 0, nullptr));
    if (port.get() == INVALID_HANDLE_VALUE || !makeRaw(port.get()))
        return PortAnswer::None;
    return probeLineForAt(port);
}
