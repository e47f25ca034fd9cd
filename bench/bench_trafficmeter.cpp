// Cost of one dial-up counter read: over a 50-interface table in memory (the counter's own work) and over
// the kernel's real interface table (what the statistics window pays every tick).
#include "InterfaceTable.h"
#include "trafficmeter.h"

#include <QElapsedTimer>

#include <cstdio>

namespace {

class TableOf50 final : public InterfaceTable
{
public:
    TableOf50()
    {
        for (int i = 0; i < 49; ++i)
            m_rows.push_back({"Network interface eth" + std::to_string(i), 1000u * i, 2000u * i});
        m_rows.push_back({DialUpDescription, 123456789u, 98765432u});
    }
    bool read(std::vector<InterfaceRow>& rows) const override
    {
        rows = m_rows;
        return true;
    }

private:
    std::vector<InterfaceRow> m_rows;
};

template <typename F> void measure(const char* what, int calls, F&& call)
{
    long long sink = 0;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < calls; ++i)
        sink += call();
    const double ns = static_cast<double>(timer.nsecsElapsed()) / calls;
    std::printf("%-48s %10.0f ns/call  (%d calls, checksum %lld)\n", what, ns, calls, sink);
}

} // namespace

int main()
{
    const TableOf50 fake;
    measure("GetTotleInFlow over 50 interfaces (in memory)", 200000,
            [&] { return dialUpFlow(fake, FlowDirection::In); });
    measure("GetTotleInFlow over the kernel's table", 20000, [] { return GetTotleInFlow(); });
    measure("GetTotleOutFlow over the kernel's table", 20000, [] { return GetTotleOutFlow(); });
    return 0;
}
