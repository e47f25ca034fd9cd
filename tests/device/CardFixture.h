#pragma once

#include "CardSession.h"
#include "FakeTransport.h"

// A card session over a replayed transcript. The session's start (echo off, numbered errors, new messages
// announced) is expected first; sent() gives what the commands under test wrote, without the line ends.
struct CardFixture {
    static constexpr int kStartCommands = 3;
    FakeTransport fake;
    CardSession session{fake, {"/dev/ttyUSB0", 0x42}, [this] { return fake.now(); }};

    CardFixture()
    {
        ok("ATE0");
        ok("AT+CMEE=1");
        ok("AT+CNMI=2,1,0,0,0");
    }
    // `command` answered by information lines and OK.
    void ok(const QByteArray& command, const QList<QByteArray>& lines = {})
    {
        QByteArray reply = "\r\n";
        for (const QByteArray& line : lines)
            reply += line + "\r\n";
        fake.expect(line(command), {reply + (lines.isEmpty() ? "OK\r\n" : "\r\nOK\r\n")});
    }
    // `command` answered by raw bytes (an error, or nothing at all when empty).
    void reply(const QByteArray& command, const QByteArray& raw)
    {
        fake.expect(line(command), raw.isEmpty() ? QList<QByteArray>{} : QList<QByteArray>{raw});
    }
    // A transcript given as command, reply pairs; a reply starting with CR LF is raw, else it is the
    // information lines (separated by '|') followed by OK, and "-" means no answer.
    void script(const QList<QByteArray>& pairs)
    {
        for (qsizetype i = 0; i + 1 < pairs.size(); i += 2) {
            const QByteArray& r = pairs[i + 1];
            if (r == "-")
                reply(pairs[i], {});
            else if (r.startsWith("\r\n"))
                reply(pairs[i], r);
            else
                ok(pairs[i], r.isEmpty() ? QList<QByteArray>{} : r.split('|'));
        }
    }
    // What the channel writes: a command ends in CR, a PDU after the +CMGS prompt in Ctrl-Z.
    // ESC, which cancels a PDU the card waits for, goes alone.
    static QByteArray line(const QByteArray& command)
    {
        return command.endsWith('\x1a') || command == "\x1b" ? command : command + '\r';
    }
    QList<QByteArray> sent() const
    {
        QList<QByteArray> out;
        for (const QByteArray& w : fake.written().mid(kStartCommands))
            out.append(w.endsWith('\r') ? w.chopped(1) : w);
        return out;
    }
};
