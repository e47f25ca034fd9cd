#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One row of the operating system's interface table, as the dial-up counter sees it: a description and the
// 32-bit byte counters (they wrap at 4 GiB, as the interface's own 32-bit counters do).
struct InterfaceRow {
    std::string description;
    std::uint32_t inOctets = 0;
    std::uint32_t outOctets = 0;
};

// The interface table of the machine. Each platform has one implementation; tests use a fake.
class InterfaceTable
{
public:
    virtual ~InterfaceTable() = default;
    // The rows in the order of the interface index; false when the table cannot be read.
    virtual bool read(std::vector<InterfaceRow>& rows) const = 0;
};

// The description the table gives a dial-up (point-to-point PPP) link; the counter looks for it.
inline constexpr const char* DialUpDescription = "WAN (PPP/SLIP) Interface";

enum class FlowDirection { In, Out };

// The counter of the first row whose description contains "WAN (PPP/SLIP)" (compared on its first 99
// bytes), as a signed 32-bit value; 0 when no row matches; -1 when the table cannot be read.
int dialUpFlow(const InterfaceTable& table, FlowDirection direction);

// The table of the machine this runs on.
const InterfaceTable& systemInterfaceTable();
