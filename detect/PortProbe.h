#pragma once

#include "DetectedPorts.h"

#include <QByteArray>

// A serial port opened for the AT probe, as each platform reads and writes it.
class ProbeLine
{
public:
    virtual ~ProbeLine() = default;
    // Drops what the port has received and not yet been read (an answer to an earlier question).
    virtual void discardPending() = 0;
    virtual bool write(const QByteArray& bytes) = 0;
    // Waits up to `timeoutMs` for bytes; empty on time-out. `*failed` when the port can no longer be read.
    virtual QByteArray read(int timeoutMs, bool* failed) = 0;
};

// The questions of the probe over an open port (PortProbe.cpp).
PortAnswer probeLineForAt(ProbeLine& port);
