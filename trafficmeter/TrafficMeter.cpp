#include "trafficmeter.h"
#include "InterfaceTable.h"

#include <cstring>
#include <string_view>

namespace {

// Descriptions are compared the way the table's fixed 100-byte text buffer holds them: the first 99 bytes.
constexpr std::size_t kDescriptionBytes = 99;

bool isDialUp(const std::string& description)
{
    return std::string_view(description).substr(0, kDescriptionBytes).find("WAN (PPP/SLIP)") != std::string_view::npos;
}

} // namespace

int dialUpFlow(const InterfaceTable& table, FlowDirection direction)
{
    std::vector<InterfaceRow> rows;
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

int TRAFFICMETER_CALL GetTotleInFlow(void)
{
    return dialUpFlow(systemInterfaceTable(), FlowDirection::In);
}

int TRAFFICMETER_CALL GetTotleOutFlow(void)
{
    return dialUpFlow(systemInterfaceTable(), FlowDirection::Out);
}
