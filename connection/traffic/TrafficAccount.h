#pragma once

#include "TrafficTotals.h"

#include <QDateTime>
#include <QMap>

#include <cstdint>

// What one tick of the statistics shows.
struct TrafficFigures {
    qint64 runMs = 0;        // connected time of the current run: since the last dial, while the link stands
    qint64 runDownBytes = 0; // gained since the last dial
    qint64 runUpBytes = 0;
    double downSpeed = 0; // bytes per millisecond (shown as kb/s) over the last interval
    double upSpeed = 0;
};

// Turns the interface's byte counters, read at every tick, into speeds and traffic gained, and hands the
// gains to the totals of the month and year they happened in.
//
// The counters are 32-bit and belong to the dial-up link: they start again at 0 when the link is dialled
// anew and wrap at 4 GiB. A counter that falls therefore starts a new run (what it reads now is what the new
// run gained) instead of being subtracted. A counter of -1 means the table could not be read: nothing is
// gained in that interval.
//
// Connection time counts only while the data link is up; a link that comes up starts a new run, whose
// figures the statistics show from then on (and still after the hang-up, until the next dial).
class TrafficAccount
{
public:
    // One reading, `elapsedMs` after the program started, at wall-clock time `now`, with the data link up
    // or not.
    TrafficFigures tick(qint64 elapsedMs, const QDateTime& now, int inCounter, int outCounter, bool linkUp = true);

    // Moves what was gained since the last credit into `totals`, in whole seconds and whole megabytes; the
    // fractions stay here for the next credit, so frequent saves lose nothing to rounding.
    void credit(TrafficTotals& totals);

    const TrafficFigures& figures() const { return m_figures; }

    // What was gained on `day` and not yet credited (after a credit: less than a second and a megabyte),
    // for figures that show the totals as they stand at this moment.
    struct Uncredited {
        qint64 ms = 0;
        qint64 downBytes = 0;
        qint64 upBytes = 0;
    };
    Uncredited uncredited(const QDate& day) const;

private:
    struct Pending {
        qint64 ms = 0;
        qint64 downBytes = 0;
        qint64 upBytes = 0;
    };
    static qint64 gained(std::uint32_t previous, std::uint32_t now);

    bool m_linkUp = false;
    std::uint32_t m_lastIn = 0;
    std::uint32_t m_lastOut = 0;
    qint64 m_lastElapsed = 0;
    TrafficFigures m_figures;
    // Gains not yet credited, by the day of the tick that saw them.
    QMap<QDate, Pending> m_pending;
};
