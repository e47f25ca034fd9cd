#include "SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>
#include <QWinEventNotifier>

#include <windows.h>

namespace {

constexpr QByteArrayView kRaise = "raise\n";
// A peer says one short line; more than this is not a peer of ours.
constexpr qsizetype kMaxLine = 64;
// How long a second start tries to reach the first: the first may hold the mutex a moment before its pipe
// exists, or be serving another start.
constexpr int kAskTimeoutMs = 2000;

const wchar_t* wide(const QString& text)
{
    return reinterpret_cast<const wchar_t*>(text.utf16());
}

QString userName()
{
    wchar_t name[257] = {}; // UNLEN + 1
    DWORD length = 257;
    return GetUserNameW(name, &length) ? QString::fromWCharArray(name) : QStringLiteral("user");
}

} // namespace

// The server end of the pipe and the one overlapped call outstanding on it.
struct SingleInstance::Pipe {
    enum class Waiting { Nothing, Peer, Bytes };

    HANDLE handle = INVALID_HANDLE_VALUE;
    OVERLAPPED overlapped{};
    Waiting waiting = Waiting::Nothing;
    char buffer[kMaxLine] = {};
    QByteArray line;
};

SingleInstance::SingleInstance(const QString& dataFolder, QObject* parent)
    : QObject(parent), m_key(keyFor(dataFolder)), m_socketPath(socketPathFor(dataFolder))
{
}

SingleInstance::~SingleInstance()
{
    if (m_pipe) {
        delete m_notifier;
        // The system writes into the OVERLAPPED until the call has ended: it is cancelled and waited for
        // before the memory goes.
        if (m_pipe->waiting != Pipe::Waiting::Nothing) {
            CancelIoEx(m_pipe->handle, &m_pipe->overlapped);
            DWORD ignored = 0;
            GetOverlappedResult(m_pipe->handle, &m_pipe->overlapped, &ignored, TRUE);
        }
        CloseHandle(m_pipe->handle);
        CloseHandle(m_pipe->overlapped.hEvent);
        delete m_pipe;
    }
    if (m_lock)
        CloseHandle(m_lock);
}

// Windows compares paths without regard to case, so the digest does too: "C:\Users\Ann" and "c:\users\ann"
// are one folder and one instance.
QString SingleInstance::keyFor(const QString& dataFolder)
{
    const QString canonical = QFileInfo(dataFolder).canonicalFilePath();
    const QString folder = (canonical.isEmpty() ? QFileInfo(dataFolder).absoluteFilePath() : canonical).toLower();
    const QByteArray digest = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return QStringLiteral("cardsuite-%1-%2").arg(userName(), QString::fromLatin1(digest));
}

QString SingleInstance::socketPathFor(const QString& dataFolder)
{
    return QStringLiteral("\\\\.\\pipe\\") + keyFor(dataFolder);
}

bool SingleInstance::claim()
{
    // Local\: the user's session only; the mutex goes with the last handle, so with the process however it
    // ends.
    HANDLE mutex = CreateMutexW(nullptr, FALSE, wide(QStringLiteral("Local\\") + m_key));
    const DWORD code = GetLastError();
    // No mutex can be made, or the name is held by someone this user may not open (who could hold it to keep
    // the program from starting): run rather than refuse.
    if (!mutex)
        return true;
    if (code == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        askRunningInstance();
        return false;
    }
    m_lock = mutex;
    listen(); // without the pipe the program still runs; a second start then only ends
    return true;
}

bool SingleInstance::listen()
{
    // FIRST_PIPE_INSTANCE: fails if anyone made the name first, rather than serving a pipe another process
    // owns. The default access list of a pipe lets only its creator, SYSTEM and the administrators write to
    // it, so only the user's own processes can ask for the window.
    HANDLE handle =
        CreateNamedPipeW(wide(m_socketPath), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                         PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0,
                         DWORD(kMaxLine), 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!event) {
        CloseHandle(handle);
        return false;
    }
    m_pipe = new Pipe;
    m_pipe->handle = handle;
    m_pipe->overlapped.hEvent = event;
    m_notifier = new QWinEventNotifier(event, this);
    connect(m_notifier, &QWinEventNotifier::activated, this, &SingleInstance::pipeSignalled);
    awaitPeer();
    return true;
}

// An overlapped call on a handle opened for it signals its event when it ends, also when it ended at once.
void SingleInstance::awaitPeer()
{
    m_pipe->line.clear();
    m_pipe->overlapped.Internal = m_pipe->overlapped.InternalHigh = 0;
    ResetEvent(m_pipe->overlapped.hEvent);
    m_pipe->waiting = Pipe::Waiting::Peer;
    if (ConnectNamedPipe(m_pipe->handle, &m_pipe->overlapped))
        return;
    switch (GetLastError()) {
    case ERROR_IO_PENDING:
        return;
    case ERROR_PIPE_CONNECTED: // the peer came between the pipe's making and this call: no event for that
        SetEvent(m_pipe->overlapped.hEvent);
        return;
    case ERROR_NO_DATA: // a peer came and went before this call: what it said is lost, the pipe is free again
        DisconnectNamedPipe(m_pipe->handle);
        awaitPeer();
        return;
    default: // the pipe is broken for good: a second start then only ends
        m_pipe->waiting = Pipe::Waiting::Nothing;
        m_notifier->setEnabled(false);
    }
}

void SingleInstance::awaitBytes()
{
    ResetEvent(m_pipe->overlapped.hEvent);
    m_pipe->waiting = Pipe::Waiting::Bytes;
    if (ReadFile(m_pipe->handle, m_pipe->buffer, DWORD(sizeof(m_pipe->buffer)), nullptr, &m_pipe->overlapped) ||
        GetLastError() == ERROR_IO_PENDING)
        return;
    endPeer(); // the peer has gone already (a broken pipe): what it said is in the line
}

void SingleInstance::pipeSignalled()
{
    DWORD got = 0;
    const bool done = GetOverlappedResult(m_pipe->handle, &m_pipe->overlapped, &got, FALSE);
    if (m_pipe->waiting == Pipe::Waiting::Peer) {
        if (done || GetLastError() == ERROR_PIPE_CONNECTED)
            awaitBytes();
        else
            awaitPeer();
        return;
    }
    if (done)
        m_pipe->line.append(m_pipe->buffer, qsizetype(got));
    // A peer says its line and goes; one that says anything else, too much, or nothing, is let go as well.
    if (done && !m_pipe->line.contains('\n') && m_pipe->line.size() < kMaxLine) {
        awaitBytes();
        return;
    }
    endPeer();
}

void SingleInstance::endPeer()
{
    const bool raise = m_pipe->line.startsWith(kRaise);
    DisconnectNamedPipe(m_pipe->handle);
    awaitPeer();
    if (raise)
        emit raiseRequested();
}

void SingleInstance::askRunningInstance()
{
    const QDeadlineTimer deadline(kAskTimeoutMs);
    while (!deadline.hasExpired()) {
        // SECURITY_IDENTIFICATION: the server may learn who asks, never act as this user.
        HANDLE pipe = CreateFileW(wide(m_socketPath), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
        if (pipe != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            WriteFile(pipe, kRaise.data(), DWORD(kRaise.size()), &written, nullptr);
            CloseHandle(pipe);
            return;
        }
        const DWORD code = GetLastError();
        if (code == ERROR_PIPE_BUSY)
            WaitNamedPipeW(wide(m_socketPath), DWORD(qMax<qint64>(1, deadline.remainingTime())));
        else if (code == ERROR_FILE_NOT_FOUND)
            QThread::msleep(20); // the first instance holds the mutex but has not made its pipe yet
        else
            return;
    }
}
