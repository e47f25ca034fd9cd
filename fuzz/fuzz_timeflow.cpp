// libFuzzer target: timeFlow.dat as found on disk. Whatever the bytes, the totals read from them serialise
// to a file that reads back to the same totals, and adding to them never wraps.
#include "TrafficTotals.h"

#include <QDate>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    bool damaged = false;
    TrafficTotals totals = TrafficTotals::parse(bytes, &damaged);
    (void)totals.dayOf(QDate(2026, 12, 12));
    (void)totals.monthOf(QDate(2026, 12, 12));
    totals.add(QDate(2026, 12, 12), {0x7fffffff, 0x7fffffff, 1});
    if (totals.running.isNegative())
        std::abort();
    bool again = false;
    const TrafficTotals reread = TrafficTotals::parse(totals.serialize(), &again);
    if (again || reread.serialize() != totals.serialize())
        std::abort();
    return 0;
}
