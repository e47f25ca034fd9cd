#include "SimPort.h"

#include "SimCard.h"

#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cstring>
#include <utility>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr char kCtrlZ = 0x1A;
constexpr char kEscape = 0x1B;
constexpr qsizetype kMaxUnsent = 1 << 20;

// Information lines as cards send them: one CR LF before the first, one after each.
QByteArray informationText(const QList<QByteArray>& lines)
{
    if (lines.isEmpty())
        return {};
    QByteArray text = "\r\n";
    for (const QByteArray& line : lines)
        text += line + "\r\n";
    return text;
}

} // namespace

SimPort::SimPort(Kind kind, SimCard& card, SimFaults& faults, QObject* parent)
    : QObject(parent), m_kind(kind), m_card(card), m_faults(faults)
{
}

SimPort::~SimPort()
{
    vanish();
}

bool SimPort::open(QString* error)
{
    char name[256];
    if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) {
        *error = QStringLiteral("cannot create a pseudo-terminal: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    // Raw on our side too: the line discipline must not echo or edit what the program writes.
    termios tio{};
    ::tcgetattr(m_slave, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(m_slave, TCSANOW, &tio);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    m_slavePath = QString::fromLocal8Bit(name);
    m_notifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SimPort::readMaster);
    m_writable = new QSocketNotifier(m_master, QSocketNotifier::Write, this);
    m_writable->setEnabled(false);
    connect(m_writable, &QSocketNotifier::activated, this, &SimPort::flush);
    return true;
}

bool SimPort::listenTcp(quint16 port, QString* error)
{
    m_tcp = new QTcpServer(this);
    if (!m_tcp->listen(QHostAddress::LocalHost, port)) {
        *error = m_tcp->errorString();
        return false;
    }
    connect(m_tcp, &QTcpServer::newConnection, this, [this] {
        QTcpSocket* next = m_tcp->nextPendingConnection();
        if (m_client) {
            next->disconnectFromHost(); // one program at a time, as on a serial port
            return;
        }
        m_client = next;
        connect(m_client, &QTcpSocket::readyRead, this, [this] { feed(m_client->readAll()); });
        connect(m_client, &QTcpSocket::disconnected, this, [this] {
            m_client->deleteLater();
            m_client = nullptr;
        });
    });
    return true;
}

void SimPort::readMaster()
{
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n <= 0)
            return;
        feed(QByteArray(buffer, n));
    }
}

void SimPort::send(const QByteArray& bytes)
{
    if (m_client)
        m_client->write(bytes);
    if (m_master < 0)
        return;
    // A long reply (a full message store) does not fit the pseudo-terminal's buffer at once: what does not
    // fit waits until the program has read, as a USB card's flow control holds it back. Nothing is lost.
    if (m_unsent.size() > kMaxUnsent)
        return; // nobody has read for a long time (a flood into a closed port): the line drops the rest
    m_unsent += bytes;
    flush();
}

void SimPort::flush()
{
    while (!m_unsent.isEmpty() && m_master >= 0) {
        const ssize_t n = ::write(m_master, m_unsent.constData(), size_t(m_unsent.size()));
        if (n <= 0)
            break;
        m_unsent.remove(0, n);
    }
    if (m_writable)
        m_writable->setEnabled(!m_unsent.isEmpty() && m_master >= 0);
}

void SimPort::feed(const QByteArray& bytes)
{
    for (const char c : bytes) {
        if (m_dataMode) {
            // In data mode everything is payload; "+++" alone returns to command mode.
            m_escape = c == '+' ? m_escape + c : QByteArray();
            if (m_escape == "+++") {
                m_escape.clear();
                m_dataMode = false;
                reply("\r\nOK\r\n" + takeHeld(), 0);
            }
            continue;
        }
        if (m_prompt) {
            if (c == kCtrlZ) {
                m_prompt = false;
                const QByteArray pdu = m_buffer;
                m_buffer.clear();
                emit commandReceived();
                const SimReply r = m_card.finishPrompt(pdu);
                reply(informationText(r.lines) + "\r\n" + r.final + "\r\n" + takeHeld(), r.delayMs);
            } else if (c == kEscape) {
                m_prompt = false;
                m_buffer.clear();
                reply("\r\nOK\r\n" + takeHeld(), 0);
            } else if (c != '\r' && c != '\n') {
                m_buffer.append(c);
            }
            continue;
        }
        if (m_abortable) {
            // V.250: a character received while an abortable command runs aborts it; the character itself
            // is dropped, and the command ends with OK and no information.
            delete std::exchange(m_abortable, nullptr);
            reply("\r\nOK\r\n", 0);
            continue;
        }
        if (m_echo)
            send(QByteArray(1, c));
        if (c == '\r' || c == '\n') {
            const QByteArray line = m_buffer.trimmed();
            m_buffer.clear();
            if (!line.isEmpty())
                handleLine(line);
        } else {
            m_buffer.append(c);
        }
    }
}

void SimPort::handleLine(const QByteArray& line)
{
    if (!line.toUpper().startsWith("AT"))
        return; // not a command: a real card ignores the line
    emit commandReceived();
    if (m_faults.noReply || m_master < 0)
        return;
    handleCommand(line.mid(2));
}

void SimPort::handleCommand(const QByteArray& command)
{
    const QByteArray upper = command.toUpper();
    if (upper.startsWith('D')) {
        dial(upper);
        return;
    }
    if (upper == "H" || upper == "H0" || upper == "O") {
        m_dataMode = upper == "O";
        if (upper != "O" && m_kind == Kind::Modem)
            m_card.callEnded("Regular release");
        reply(upper == "O" ? QByteArray("\r\nCONNECT\r\n") : QByteArray("\r\nOK\r\n"), 0);
        return;
    }
    // Several extended commands may share a line: AT+CMEE=1;+CREG=2
    QByteArray text;
    int delay = 0;
    QList<QByteArray> parts = command.split(';');
    for (const QByteArray& part : parts) {
        const SimReply r = m_card.execute(part.trimmed());
        followEcho(part);
        text += informationText(r.lines);
        delay = std::max(delay, r.delayMs);
        if (r.prompt) {
            m_prompt = true;
            m_buffer.clear();
            reply(text + "\r\n> ", delay);
            return;
        }
        if (r.final != "OK") {
            reply(text + "\r\n" + r.final + "\r\n", delay);
            return;
        }
    }
    if (upper == "+COPS=?" && delay > 0) {
        m_abortable = new QTimer(this);
        m_abortable->setSingleShot(true);
        const QByteArray bytes = text + "\r\nOK\r\n";
        connect(m_abortable, &QTimer::timeout, this, [this, bytes] {
            m_abortable->deleteLater();
            m_abortable = nullptr;
            reply(bytes, 0);
        });
        m_abortable->start(delay);
        return;
    }
    reply(text + "\r\nOK\r\n", delay);
}

// E0 / E1 among the basic commands of a line ("ATE0", "ATQ0 V1 E0") switch the echo.
void SimPort::followEcho(const QByteArray& command)
{
    if (const auto basic = basicCommands(command)) {
        for (const QByteArray& part : *basic) {
            if (part == "E0" || part == "E1")
                m_echo = part == "E1";
        }
    }
}

// 27.007 10.2.1.1: D*99[*[<called_address>][*[<L2P>][*[<cid>]]]]#; without a <cid> the card takes context 1.
// 98 is the same request for an IP bearer.
void SimPort::dial(const QByteArray& upper)
{
    if (m_kind != Kind::Modem || !(upper.startsWith("D*99") || upper.startsWith("D*98"))) {
        reply("\r\nNO CARRIER\r\n", 0);
        return;
    }
    QByteArray number = upper.mid(1);
    if (number.endsWith('#'))
        number.chop(1);
    const QList<QByteArray> fields = number.split('*');
    const int cid = fields.size() > 4 && !fields[4].isEmpty() ? fields[4].toInt() : 1;
    QByteArray result = m_card.dialResult;
    if (result.startsWith("CONNECT") && !m_card.dialled(cid))
        result = "NO CARRIER"; // no such context: nothing to activate
    m_dataMode = result.startsWith("CONNECT");
    reply("\r\n" + result + "\r\n", 0);
}

void SimPort::reply(const QByteArray& text, int delayMs)
{
    QByteArray bytes = text;
    if (m_faults.garbage) {
        QByteArray noise(8, '\0');
        for (char& c : noise)
            c = char(QRandomGenerator::global()->bounded(1, 256));
        bytes = noise.replace('\r', '#').replace('\n', '#') + "\r\n#?%GARBAGE&\r\n" + bytes;
    }
    const int wait = delayMs + m_faults.slowMs;
    if (wait <= 0) {
        send(bytes);
        return;
    }
    QTimer::singleShot(wait, this, [this, bytes] { send(bytes); });
}

void SimPort::sendUnsolicited(const QByteArray& line)
{
    // While the port waits for a PDU or carries data, a card buffers its unsolicited codes (27.005 +CNMI <bfr>)
    // and gives them after the final result: a host would take one inside the PDU prompt for garbage.
    if (m_prompt || m_dataMode) {
        m_held.append(line);
        return;
    }
    send("\r\n" + line + "\r\n");
}

QByteArray SimPort::takeHeld()
{
    QByteArray text;
    for (const QByteArray& line : std::as_const(m_held))
        text += "\r\n" + line + "\r\n";
    m_held.clear();
    return text;
}

void SimPort::dropCarrier()
{
    if (!m_dataMode)
        return;
    m_dataMode = false;
    m_card.callEnded("Lost connection");
    send("\r\nNO CARRIER\r\n" + takeHeld());
}

void SimPort::vanish()
{
    delete m_notifier;
    m_notifier = nullptr;
    delete m_writable;
    m_writable = nullptr;
    m_unsent.clear();
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
    m_master = -1;
    m_slave = -1;
    if (m_client)
        m_client->abort();
}
