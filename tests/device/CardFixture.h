#pragma once

#include "CardSession.h"
#include "FakeTransport.h"

// A card session over a replayed transcript. The session's start (echo off, numbered errors, new messages
// announced, registration reports with location in every domain) is expected first; sent() gives what the commands
// under test wrote, without the line ends.
struct CardFixture {
    static constexpr int kStartCommands = 6;
    FakeTransport fake;
    CardSession session{fake, {"/dev/ttyUSB0", 0x42}, [this] { return fake.now(); }};

    CardFixture()
    {
        ok("ATE0");
        ok("AT+CMEE=1");
        ok("AT+CNMI=2,1,0,0,0");
        ok("AT+CREG=2");
        ok("AT+CGREG=2");
        ok("AT+CEREG=2");
    }
    // `command` answered by information lines and OK.
    void ok(const QByteArray& command, const QList<QByteArray>& lines = {})
    {
        fake.expect(line(command), {okReply(lines)});
    }
    // `command` answered by raw bytes (an error, or nothing at all when empty).
    void reply(const QByteArray& command, const QByteArray& raw)
    {
        fake.expect(line(command), raw.isEmpty() ? QList<QByteArray>{} : QList<QByteArray>{raw});
    }
    // A transcript given as command, reply pairs; a reply starting with CR LF is raw, else it is the
    // information lines (separated by '|') followed by OK, and "-" means no answer.
    void script(const QList<QByteArray>& pairs) { scriptOn(fake, pairs); }
    static void scriptOn(FakeTransport& fake, const QList<QByteArray>& pairs)
    {
        for (qsizetype i = 0; i + 1 < pairs.size(); i += 2) {
            const QByteArray& r = pairs[i + 1];
            if (r == "-")
                fake.expect(line(pairs[i]), {});
            else if (r.startsWith("\r\n"))
                fake.expect(line(pairs[i]), {r});
            else
                fake.expect(line(pairs[i]), {okReply(r.isEmpty() ? QList<QByteArray>{} : r.split('|'))});
        }
    }
    static QByteArray okReply(const QList<QByteArray>& lines)
    {
        QByteArray reply = "\r\n";
        for (const QByteArray& l : lines)
            reply += l + "\r\n";
        return reply + (lines.isEmpty() ? "OK\r\n" : "\r\nOK\r\n");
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
