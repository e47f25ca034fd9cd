#pragma once

#include "InterfaceTableIpHelper.h"

#include <cstring>
#include <string>
#include <vector>

// GetIfTable over rows the test sets, answering as the IP Helper API does: the size query with a null
// table gives ERROR_INSUFFICIENT_BUFFER and the size; a large enough buffer receives the table. A test can
// make either call fail and can see the calls made.
class FakeIfTableApi final : public IfTableApi
{
public:
    struct Row {
        std::string description; // bDescr bytes; up to 256, without a terminating zero when 256 long
        std::uint32_t in = 0;
        std::uint32_t out = 0;
    };
    std::vector<Row> rows;
    std::uint32_t sizeQueryResult = kErrorInsufficientBuffer;
    std::uint32_t readResult = 0;
    std::uint32_t claimedRows = 0; // when non-zero, dwNumEntries says this many rows
    struct Call {
        bool withTable;
        std::uint32_t size;
        bool sorted;
    };
    mutable std::vector<Call> calls;

    std::uint32_t getIfTable(void* table, std::uint32_t* size, bool sorted) const override
    {
        calls.push_back({table != nullptr, *size, sorted});
        const auto needed = static_cast<std::uint32_t>(kIfTableHeaderBytes + rows.size() * sizeof(IfRowLayout));
        if (!table) {
            *size = needed;
            return sizeQueryResult;
        }
        if (readResult != 0)
            return readResult;
        if (*size < needed) {
            *size = needed;
            return kErrorInsufficientBuffer;
        }
        const std::uint32_t count = claimedRows ? claimedRows : static_cast<std::uint32_t>(rows.size());
        auto* bytes = static_cast<unsigned char*>(table);
        std::memcpy(bytes, &count, sizeof count);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            IfRowLayout layout{};
            layout.index = static_cast<std::uint32_t>(i + 1);
            layout.inOctets = rows[i].in;
            layout.outOctets = rows[i].out;
            layout.descrLen = static_cast<std::uint32_t>(rows[i].description.size());
            std::memcpy(layout.descr, rows[i].description.data(), rows[i].description.size());
            std::memcpy(bytes + kIfTableHeaderBytes + i * sizeof layout, &layout, sizeof layout);
        }
        return 0;
    }
};
