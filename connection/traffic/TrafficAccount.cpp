#include "TrafficAccount.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr qint64 kBytesPerMB = 1000000;
constexpr int kUnreadable = -1;

} // namespace

qint64 TrafficAccount::gained(std::uint32_t previous, std::uint32_t now)
{
    return now >= previous ? qint64(now - previous) : qint64(now);
}

TrafficFigures TrafficAccount::tick(qint64 elapsedMs, const QDateTime& now, int inCounter, int outCounter, bool linkUp)
{
    const qint64 interval = elapsedMs - m_lastElapsed;
    m_lastElapsed = elapsedMs;
    if (linkUp && !m_linkUp)
        m_figures = {}; // a new dial: the current run starts here
    m_linkUp = linkUp;
    // Ticks come every few seconds: an interval counts as connected time when the link stands at its end.
    const qint64 connectedMs = linkUp ? std::max<qint64>(interval, 0) : 0;
    qint64 down = 0;
    qint64 up = 0;
    if (inCounter != kUnreadable && outCounter != kUnreadable) {
        const auto in = static_cast<std::uint32_t>(inCounter);
        const auto out = static_cast<std::uint32_t>(outCounter);
        down = gained(m_lastIn, in);
        up = gained(m_lastOut, out);
        m_lastIn = in;
        m_lastOut = out;
    }
    m_figures.runMs += connectedMs;
    m_figures.runDownBytes += down;
    m_figures.runUpBytes += up;
    m_figures.downSpeed = interval > 0 ? double(down) / double(interval) : 0;
    m_figures.upSpeed = interval > 0 ? double(up) / double(interval) : 0;

    Pending& pending = m_pending[now.date()];
    pending.ms += connectedMs;
    pending.downBytes += down;
    pending.upBytes += up;
    return m_figures;
}

void TrafficAccount::credit(TrafficTotals& totals)
{
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        Pending& p = it.value();
        const TrafficTriple whole{qint32(std::min<qint64>(p.ms / 1000, INT32_MAX)),
                                  qint32(std::min<qint64>(p.downBytes / kBytesPerMB, INT32_MAX)),
                                  qint32(std::min<qint64>(p.upBytes / kBytesPerMB, INT32_MAX))};
        if (whole != TrafficTriple{}) {
            totals.add(it.key(), whole);
            p.ms -= qint64(whole.seconds) * 1000;
            p.downBytes -= qint64(whole.downMB) * kBytesPerMB;
            p.upBytes -= qint64(whole.upMB) * kBytesPerMB;
        }
        // Fractions of an earlier day are carried into the latest one, so the map does not grow by a day
        // each day the program runs.
        auto next = std::next(it);
        if (next != m_pending.end()) {
            next->ms += p.ms;
            next->downBytes += p.downBytes;
            next->upBytes += p.upBytes;
            it = m_pending.erase(it);
        } else {
            it = next;
        }
    }
}

TrafficAccount::Uncredited TrafficAccount::uncredited(const QDate& day) const
{
    const auto it = m_pending.constFind(day);
    if (it == m_pending.cend())
        return {};
    return {it->ms, it->downBytes, it->upBytes};
}
