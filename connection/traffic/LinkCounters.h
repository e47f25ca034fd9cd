#pragma once

#include <QString>

#include <cstdint>

// The byte counters of the network interface a link runs on when the card's road names it ("wwan0" under
// NetworkManager), as the traffic account reads them: 32-bit counters that start at 0 when the interface is first
// read. An interface that outlives its connections (wwan0 keeps its counters from one connection to the next, where
// pppd's ppp0 is made anew) then counts only this link's traffic.
class LinkCounters
{
public:
    // The counters now; 0 while `name` is empty or the interface is gone, -1 when its counters cannot be read.
    int received(const QString& name) { return read(name, m_in, "rx_bytes"); }
    int sent(const QString& name) { return read(name, m_out, "tx_bytes"); }

    // Where the counters are read (Linux: /sys/class/net); tests point it elsewhere.
    void setRoot(const QString& root) { m_root = root; }

private:
    struct Base {
        QString name;
        std::uint64_t start = 0;
    };
    int read(const QString& name, Base& base, const char* file);

    QString m_root = QStringLiteral("/sys/class/net");
    Base m_in;
    Base m_out;
};
