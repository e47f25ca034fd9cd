#pragma once

#include "AtResult.h"
#include "Transport.h"

#include <functional>

// How long a command may take, by family. The card's own time for a network scan or a message send is
// long; everything else answers within a few seconds.
namespace AtDeadline {
inline constexpr int Default = 5000;
inline constexpr int Probe = 1500;      // a plain AT to a port that may hold no card: cards answer at once
inline constexpr int Pin = 10000;       // +CPIN, +CPWD, +CLCK: the SIM checks the code
inline constexpr int List = 60000;      // +CMGL, +CPBR of a full storage
inline constexpr int Send = 60000;      // +CMGS: the network's acknowledgement
inline constexpr int Register = 120000; // +COPS=1 / +COPS=0
inline constexpr int Scan = 180000;     // +COPS=?
inline constexpr int Ussd = 30000;      // the network's +CUSD answer

// A deadline as it is applied: `ms` times the factor in CARDSUITE_DEADLINE_SCALE when that holds a number
// between 0.01 and 100, else `ms` itself. The end-to-end tests run a simulated card that never answers
// with a factor of 0.1, so they wait half a second for a dead card instead of five; the factor is read
// anew for each command.
int scaled(int ms);
} // namespace AtDeadline

// The command channel: one command in flight; the command's echo stripped; final results recognised;
// unsolicited codes handed to listeners and never taken for a reply. A command's deadline is fixed when
// it is written: lines arriving meanwhile do not extend it. After three time-outs in a row the card
// counts as gone and every further command fails at once.
class AtChannel
{
public:
    using Clock = std::function<qint64()>; // milliseconds, monotonic
    // An unsolicited code; `pdu` holds the second line of +CMT / +CDS / +CBM, else it is empty.
    using Listener = std::function<void(const QByteArray& line, const QByteArray& pdu)>;

    explicit AtChannel(Transport& transport, Clock clock = {});

    void addListener(Listener listener);

    // Sends "<command>\r" and waits for its final result. `okOptional`: some cards end +CPIN? without
    // OK; when the information line came and nothing follows for a moment, the reply is complete.
    AtReply command(const QByteArray& command, int deadlineMs = AtDeadline::Default, bool okOptional = false);

    // +CMGS in PDU mode: sends the command, waits for the "> " prompt, then the PDU hex and Ctrl-Z.
    AtReply sendPdu(const QByteArray& command, const QByteArray& hexPdu, int deadlineMs = AtDeadline::Send);

    // Reads for up to `ms`, handing unsolicited codes to the listeners, until one satisfies `until`;
    // returns that line, or an empty array at the deadline.
    QByteArray waitUnsolicited(const std::function<bool(const QByteArray&)>& until, int ms);

    bool isGone() const { return m_gone; }

    // Abandons the long command under way on any channel (a network scan, a registration, a USSD request):
    // callable from any thread. The command is aborted on the card (V.250: any character aborts an
    // abortable command), its final result is awaited briefly and dropped, and it answers Cancelled.
    // Commands that start afterwards are not affected.
    static void cancelLongCommands();
    int commandsSent() const { return m_commandsSent; }

    static constexpr int TimeoutsUntilGone = 3;
    // Cards that do send OK send it together with the information line; a second of silence after it is
    // a card that never will. Long enough that a late OK is not taken for the next command's result.
    static constexpr int OkOptionalGraceMs = 1000;
    // How often a long command looks whether it was cancelled, and how long an aborted command's own
    // final result is waited for.
    static constexpr int CancelPollMs = 100;
    static constexpr int AbortGraceMs = 2000;

private:
    struct Exchange;

    AtReply run(Exchange& exchange);
    AtReply abort(Exchange& ex);
    bool handleLine(Exchange& exchange, const QByteArray& line);
    bool takePrompt(Exchange& exchange);
    static bool isLateReplyLine(const Exchange& exchange, const QByteArray& line);
    void dispatch(const QByteArray& line, const QByteArray& pdu);
    bool unsolicitedLine(const QByteArray& line);
    QList<QByteArray> takeLines();
    void pump(int ms);
    QByteArray idleLines(const std::function<bool(const QByteArray&)>& until);
    AtReply finish(Exchange& exchange, AtReply reply);

    Transport& m_transport;
    Clock m_clock;
    QList<Listener> m_listeners;
    QByteArray m_buffer;
    QByteArray m_pendingUnsolicited; // first line of a two-line code awaiting its PDU
    int m_timeouts = 0;
    int m_commandsSent = 0;
    bool m_gone = false;
};
