#include "trafficmeter.h"
#include "InterfaceTable.h"

#include <cstring>

namespace {

// Descriptions are compared the way the table's fixed 100-byte text buffer holds them: the first 99 bytes.
constexpr qsizetype kDescriptionBytes = 99;

bool isDialUp(const QByteArray& description)
{
    return description.left(kDescriptionBytes).contains("WAN (PPP/SLIP)");
}

} // namespace

int dialUpFlow(const InterfaceTable& table, FlowDirection direction)
{
    QList<InterfaceRow> rows;
    if (!table.read(rows))
        return -1;
    for (const InterfaceRow& row : rows) {
        if (!isDialUp(row.description))
            continue;
        const std::uint32_t counter = direction == FlowDirection::In ? row.inOctets : row.outOctets;
        // Returned as the signed int callers have always received: past 2 GiB it reads negative.
        std::int32_t value;
        std::memcpy(&value, &counter, sizeof value);
        return value;
    }
    return 0;
}

int GetTotleInFlow()
{
    return dialUpFlow(systemInterfaceTable(), FlowDirection::In);
}

int GetTotleOutFlow()
{
    return dialUpFlow(systemInterfaceTable(), FlowDirection::Out);
}
