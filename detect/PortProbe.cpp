#include "PortProbe.h"

#include <QElapsedTimer>

namespace {

// How long a port may take to answer "AT". Real cards answer in a few milliseconds; a port that says nothing
// for this long is a diagnostics or GPS port, or no modem at all.
constexpr int kAnswerMs = 1000;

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
Final ask(ProbeLine& port, const QByteArray& command)
{
    port.discardPending();
    if (!port.write(command + '\r'))
        return Final::None;
    QByteArray reply;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < kAnswerMs) {
        bool failed = false;
        const QByteArray chunk = port.read(static_cast<int>(kAnswerMs - timer.elapsed()), &failed);
        if (failed || chunk.isEmpty())
            return Final::None;
        reply += chunk;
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
PortAnswer probeLineForAt(ProbeLine& port)
{
    if (ask(port, "AT") == Final::None)
        return PortAnswer::None;
    if (ask(port, "AT+CGMI") == Final::Ok || ask(port, "AT+CMGF=?") == Final::Ok)
        return PortAnswer::Control;
    return PortAnswer::SpeaksAt;
}
