#pragma once

#include <QByteArray>

// The byte road to the card's control port: a serial line, a TCP connection, or a test's transcript.
class Transport
{
public:
    // What waitForBytes() saw.
    enum class Readiness {
        Bytes,      // bytes wait to be read, or the far end closed (read() then tells it is gone)
        Gone,       // the port vanished (card unplugged)
        Woken,      // wake() was called
        Unsupported // this transport cannot wait (a test's transcript): nobody should sleep on it
    };

    virtual ~Transport() = default;
    // Writes all of `bytes`; false when the port is gone.
    virtual bool write(const QByteArray& bytes) = 0;
    // Waits up to `timeoutMs` for bytes and returns what arrived (empty on time-out). Sets `*gone` when
    // the port vanished (card unplugged, connection closed).
    virtual QByteArray read(int timeoutMs, bool* gone) = 0;
    // Between commands: sleeps until bytes wait (without taking them), the port is gone, or wake() is
    // called from another thread, so that the card's announcements are taken in when they come, with no
    // timer asking. Another thread may read and write meanwhile. A wake() that came before the call is not
    // lost: the call answers Woken at once.
    virtual Readiness waitForBytes() { return Readiness::Unsupported; }
    virtual void wake() {}
};
