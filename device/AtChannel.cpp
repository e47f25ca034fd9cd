#include "AtChannel.h"

#include "Log.h"

#include <QElapsedTimer>

#include <atomic>
#include <cctype>

struct AtChannel::Exchange {
    QByteArray command;
    QByteArray pdu; // +CMGS only
    QByteArray prefix;
    int deadlineMs = AtDeadline::Default;
    bool okOptional = false;
    bool awaitingPrompt = false;
    bool promptSeen = false;
    bool gotOwnLine = false;
    bool inLateReply = false; // lines of an earlier command's late reply are being skipped
    qint64 deadline = 0;
    int cancelEpoch = 0; // the cancel count when the command was written
    AtReply reply;
};

namespace {

// Counts the cancels; a long command compares it with the count at its start.
std::atomic<int> g_cancelEpoch{0};

qint64 steadyNow()
{
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.elapsed();
}

// The command without its arguments, for the log: a PIN or PUK never leaves this function.
QString commandName(const QByteArray& command)
{
    qsizetype end = 0;
    while (end < command.size() && command[end] != '=' && command[end] != '?')
        ++end;
    return QString::fromLatin1(command.left(end));
}

bool isEcho(const QByteArray& line, const QByteArray& command, const QByteArray& pdu)
{
    if (line.compare(command, Qt::CaseInsensitive) == 0)
        return true;
    return !pdu.isEmpty() && (line == pdu || (line.startsWith('>') && line.mid(1).trimmed() == pdu));
}

} // namespace

int AtDeadline::scaled(int ms)
{
    bool ok = false;
    const double factor = qEnvironmentVariable("CARDSUITE_DEADLINE_SCALE").toDouble(&ok);
    if (!ok || factor < 0.01 || factor > 100)
        return ms;
    return static_cast<int>(ms * factor);
}

AtChannel::AtChannel(Transport& transport, Clock clock)
    : m_transport(transport), m_clock(clock ? std::move(clock) : Clock(steadyNow))
{
}

void AtChannel::addListener(Listener listener)
{
    m_listeners.append(std::move(listener));
}

AtReply AtChannel::command(const QByteArray& command, int deadlineMs, bool okOptional)
{
    Exchange exchange;
    exchange.command = command;
    exchange.prefix = atReplyPrefix(command);
    exchange.deadlineMs = deadlineMs;
    exchange.okOptional = okOptional;
    return run(exchange);
}

AtReply AtChannel::sendPdu(const QByteArray& command, const QByteArray& hexPdu, int deadlineMs)
{
    Exchange exchange;
    exchange.command = command;
    exchange.pdu = hexPdu;
    exchange.prefix = atReplyPrefix(command);
    exchange.deadlineMs = deadlineMs;
    exchange.awaitingPrompt = true;
    return run(exchange);
}

AtReply AtChannel::run(Exchange& ex)
{
    if (m_gone)
        return AtReply(AtStatus::Gone);
    pump(0); // what arrived between commands: unsolicited codes, or the late reply of a timed-out command
    ++m_commandsSent;
    if (m_gone || !m_transport.write(ex.command + '\r'))
        return finish(ex, AtReply(AtStatus::Gone));
    ex.deadline = m_clock() + AtDeadline::scaled(ex.deadlineMs);
    ex.cancelEpoch = g_cancelEpoch;
    const bool cancellable = ex.deadlineMs > AtDeadline::Pin;
    for (;;) {
        const QList<QByteArray> lines = takeLines();
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (!handleLine(ex, lines[i]))
                continue;
            // What came after the final result in the same read is unsolicited.
            m_buffer.prepend(QList<QByteArray>(lines.begin() + i + 1, lines.end()).join('\n') + '\n');
            idleLines([](const QByteArray&) { return false; });
            return finish(ex, ex.reply);
        }
        if (ex.awaitingPrompt && takePrompt(ex)) {
            ex.awaitingPrompt = false;
            if (!m_transport.write(ex.pdu + '\x1a'))
                return finish(ex, AtReply(AtStatus::Gone));
            continue;
        }
        const qint64 left = ex.deadline - m_clock();
        if (left <= 0)
            return finish(ex, AtReply(AtStatus::Timeout));
        if (cancellable && g_cancelEpoch != ex.cancelEpoch)
            return abort(ex);
        const bool grace = ex.okOptional && ex.gotOwnLine;
        qint64 wait = grace ? qMin<qint64>(left, OkOptionalGraceMs) : left;
        if (cancellable)
            wait = qMin<qint64>(wait, CancelPollMs);
        bool gone = false;
        const QByteArray chunk = m_transport.read(static_cast<int>(wait), &gone);
        if (gone)
            return finish(ex, AtReply(AtStatus::Gone));
        if (chunk.isEmpty() && grace) {
            ex.reply.status = AtStatus::Ok;
            return finish(ex, ex.reply);
        }
        m_buffer += chunk;
    }
}

// The abort character, then the command's own final result, which must not end the next command.
AtReply AtChannel::abort(Exchange& ex)
{
    writeLog(QStringLiteral("card: %1 cancelled").arg(commandName(ex.command)));
    if (!m_transport.write(QByteArray("\r")))
        return finish(ex, AtReply(AtStatus::Gone));
    const qint64 until = m_clock() + AbortGraceMs;
    for (;;) {
        const QList<QByteArray> lines = takeLines();
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (!handleLine(ex, lines[i]))
                continue;
            m_buffer.prepend(QList<QByteArray>(lines.begin() + i + 1, lines.end()).join('\n') + '\n');
            idleLines([](const QByteArray&) { return false; });
            return finish(ex, AtReply(AtStatus::Cancelled));
        }
        const qint64 left = until - m_clock();
        if (left <= 0)
            return finish(ex, AtReply(AtStatus::Cancelled));
        bool gone = false;
        const QByteArray chunk = m_transport.read(static_cast<int>(left), &gone);
        if (gone)
            return finish(ex, AtReply(AtStatus::Gone));
        m_buffer += chunk;
    }
}

void AtChannel::cancelLongCommands()
{
    ++g_cancelEpoch;
}

// One complete line during a command; true when it was the final result.
bool AtChannel::handleLine(Exchange& ex, const QByteArray& line)
{
    const QByteArray trimmed = line.trimmed();
    if (trimmed.isEmpty())
        return false;
    if (!m_pendingUnsolicited.isEmpty()) {
        dispatch(std::exchange(m_pendingUnsolicited, {}), trimmed);
        return false;
    }
    if (isEcho(trimmed, ex.command, ex.pdu))
        return false;
    if (ex.awaitingPrompt && trimmed == ">") {
        ex.promptSeen = true;
        return false;
    }
    if (const auto final = atFinalResult(line)) {
        if (ex.inLateReply) {
            ex.inLateReply = false; // the end of that late reply, not of this command
            return false;
        }
        ex.reply.status = final->status;
        ex.reply.code = final->code;
        return true;
    }
    const bool own =
        !ex.prefix.isEmpty() && trimmed.startsWith(ex.prefix) && trimmed.mid(ex.prefix.size()).startsWith(':');
    if (!own && unsolicitedLine(trimmed))
        return false;
    if (!own && isLateReplyLine(ex, trimmed)) {
        writeLog(QStringLiteral("card: a late reply (%1) came during %2 and was dropped")
                     .arg(QString::fromLatin1(trimmed.left(trimmed.indexOf(':'))), commandName(ex.command)));
        ex.inLateReply = true;
        return false;
    }
    ex.gotOwnLine = ex.gotOwnLine || own;
    ex.reply.lines.append(trimmed);
    return false;
}

// Information responses carry the name of their command ("+CSQ: 21,99" answers AT+CSQ, 3GPP TS 27.007):
// one with another command's name, while this command has a name of its own, is the reply of an earlier
// command that ran out of time, arriving now. It and the final result that ends it are not this reply.
bool AtChannel::isLateReplyLine(const Exchange& ex, const QByteArray& line)
{
    if (ex.prefix.isEmpty() || !line.startsWith('+'))
        return false;
    const qsizetype colon = line.indexOf(':');
    if (colon < 2)
        return false;
    for (qsizetype i = 1; i < colon; ++i) {
        if (!std::isalnum(static_cast<unsigned char>(line[i])))
            return false;
    }
    return true;
}

// The "> " of +CMGS has no line end: it is looked for in what is left after the complete lines.
bool AtChannel::takePrompt(Exchange& ex)
{
    if (ex.promptSeen)
        return true;
    const QByteArray rest = m_buffer.trimmed();
    if (!rest.startsWith('>'))
        return false;
    m_buffer.clear();
    return true;
}

bool AtChannel::unsolicitedLine(const QByteArray& line)
{
    if (atIsTwoLineUnsolicited(line)) {
        m_pendingUnsolicited = line;
        return true;
    }
    if (!atIsUnsolicited(line))
        return false;
    dispatch(line, {});
    return true;
}

void AtChannel::dispatch(const QByteArray& line, const QByteArray& pdu)
{
    for (const Listener& listener : m_listeners)
        listener(line, pdu);
}

QList<QByteArray> AtChannel::takeLines()
{
    m_buffer.replace('\x1a', QByteArray());
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < m_buffer.size(); ++i) {
        if (m_buffer[i] == '\r' || m_buffer[i] == '\n') {
            if (i > start)
                lines.append(m_buffer.mid(start, i - start));
            start = i + 1;
        }
    }
    m_buffer.remove(0, start);
    return lines;
}

void AtChannel::pump(int ms)
{
    waitUnsolicited([](const QByteArray&) { return false; }, ms);
}

QByteArray AtChannel::idleLines(const std::function<bool(const QByteArray&)>& until)
{
    for (const QByteArray& raw : takeLines()) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty())
            continue;
        if (!m_pendingUnsolicited.isEmpty()) {
            const QByteArray first = std::exchange(m_pendingUnsolicited, {});
            dispatch(first, line);
            if (until(first))
                return first;
        } else if (unsolicitedLine(line) && m_pendingUnsolicited.isEmpty() && until(line)) {
            return line;
        }
    }
    return {};
}

QByteArray AtChannel::waitUnsolicited(const std::function<bool(const QByteArray&)>& until, int ms)
{
    const qint64 deadline = m_clock() + ms;
    for (bool last = false;;) {
        const QByteArray match = idleLines(until);
        if (!match.isEmpty() || last || m_gone)
            return match;
        bool gone = false;
        const QByteArray chunk = m_transport.read(static_cast<int>(qMax<qint64>(0, deadline - m_clock())), &gone);
        if (gone) {
            m_gone = true;
            writeLog(QStringLiteral("card: the control port is gone"));
        }
        m_buffer += chunk;
        last = chunk.isEmpty() || m_clock() >= deadline;
    }
}

AtReply AtChannel::finish(Exchange& ex, AtReply reply)
{
    if (reply.status == AtStatus::Timeout) {
        // A card still waiting for the PDU would take the next commands for it: ESC ends that input.
        if (!ex.pdu.isEmpty())
            m_transport.write(QByteArray(1, '\x1b'));
        writeLog(QStringLiteral("card: no answer to %1 in time").arg(commandName(ex.command)));
        if (++m_timeouts >= TimeoutsUntilGone) {
            m_gone = true;
            writeLog(QStringLiteral("card: %1 commands in a row unanswered, the card counts as gone").arg(m_timeouts));
        }
    } else if (reply.status == AtStatus::Gone) {
        m_gone = true;
        writeLog(QStringLiteral("card: the control port is gone during %1").arg(commandName(ex.command)));
    } else {
        m_timeouts = 0;
    }
    return reply;
}
