/*
 * Chooses the modem and control ports from an ordered list of named ports by case-folded substring
 * matches on their friendly names. It returns their positions in that list, or -1 for a port not
 * found.
 */
#include "PortPicking.h"

#include <algorithm>

namespace {

// The needles are ASCII, so folding ASCII letters is enough to compare in any letter case.
std::string lowerAscii(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return text;
}

bool known(const std::vector<NamedPort>& ports, int index)
{
    return index >= 0 && ports[static_cast<std::size_t>(index)].hasNumber;
}

} // namespace

PortPick pickPortsByName(const std::vector<NamedPort>& ports)
{
    PortPick pick;
    for (std::size_t i = 0; i < ports.size(); ++i) {
        if (ports[i].friendlyName.empty())
            continue;
        // This is tested only when a named port comes up, and both picks must carry a number, so a
        // match without one keeps the walk going.
        if (known(ports, pick.modem) && known(ports, pick.control))
            break;
        const std::string name = lowerAscii(ports[i].friendlyName);
        const bool control = name.find("qel control port") != std::string::npos;
        if (control)
            pick.control = static_cast<int>(i);
        if ((!control || !ports[i].isFunction) && name.find("qel hspa modem") != std::string::npos)
            pick.modem = static_cast<int>(i);
    }
    return pick;
}
