/*
 * Turns raw in and out counters into byte gains, run totals and speeds on each tick, and gathers
 * pending time and bytes per year and month. credit moves only the whole seconds and megabytes of
 * each pending entry into TrafficTotals and keeps the remainders for later ticks.
 */
#include "TrafficAccount.h"

namespace {

constexpr qint64 kBytesPerMB = 1000000;
constexpr int kUnreadable = -1;

} // namespace

qint64 TrafficAccount::gained(std::uint32_t previous, std::uint32_t now)
{
    // A counter below its last value counts as restarted from zero: going from 900 to 100 gains
    // 100.
    return now >= previous ? qint64(now - previous) : qint64(now);
}

TrafficFigures TrafficAccount::tick(qint64 elapsedMs, const QDateTime& now, int inCounter, int outCounter)
{
    const qint64 interval = elapsedMs - m_lastElapsed;
    m_lastElapsed = elapsedMs;
    qint64 down = 0;
    qint64 up = 0;
    // An unreadable counter gains nothing and leaves the last readings as they are.
    if (inCounter != kUnreadable && outCounter != kUnreadable) {
        const auto in = static_cast<std::uint32_t>(inCounter);
        const auto out = static_cast<std::uint32_t>(outCounter);
        down = gained(m_lastIn, in);
        up = gained(m_lastOut, out);
        m_lastIn = in;
        m_lastOut = out;
    }
    m_figures.runDownBytes += down;
    m_figures.runUpBytes += up;
    // The speeds are in bytes per millisecond.
    m_figures.downSpeed = interval > 0 ? double(down) / double(interval) : 0;
    m_figures.upSpeed = interval > 0 ? double(up) / double(interval) : 0;

    Pending& pending = m_pending[{now.date().year(), now.date().month()}];
    pending.ms += std::max<qint64>(interval, 0);
    pending.downBytes += down;
    pending.upBytes += up;
    return m_figures;
}

void TrafficAccount::credit(TrafficTotals& totals)
{
    for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
        Pending& p = it.value();
        const TrafficTriple whole{qint32(p.ms / 1000), qint32(p.downBytes / kBytesPerMB),
                                  qint32(p.upBytes / kBytesPerMB)};
        if (whole == TrafficTriple{})
            continue;
        totals.add(it.key().first, it.key().second, whole);
        // Only the credited part is taken away: 2500000 pending bytes credit 2 MB and leave
        // 500000.
        p.ms -= qint64(whole.seconds) * 1000;
        p.downBytes -= qint64(whole.downMB) * kBytesPerMB;
        p.upBytes -= qint64(whole.upMB) * kBytesPerMB;
    }
}
