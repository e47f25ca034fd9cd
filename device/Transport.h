#pragma once

#include <QByteArray>

// The byte road to the card's control port: a serial line, a TCP connection, or a test's transcript.
class Transport
{
public:
    virtual ~Transport() = default;
    // Writes all of `bytes`; false when the port is gone.
    virtual bool write(const QByteArray& bytes) = 0;
    // Waits up to `timeoutMs` for bytes and returns what arrived (empty on time-out). Sets `*gone` when
    // the port vanished (card unplugged, connection closed).
    virtual QByteArray read(int timeoutMs, bool* gone) = 0;
    // A descriptor that becomes readable when bytes arrive, for waiting on the card's announcements
    // without asking; -1 when the transport has none (a test's transcript).
    virtual int descriptor() const { return -1; }
};
