#include "InterfaceTableIpHelper.h"

#include <cstddef>
#include <cstring>

namespace {

// The description buffer is 100 zeroed bytes that receive at most 99 bytes of bDescr, so the text ends at
// the first zero byte or after 99 bytes.
constexpr std::size_t kDescriptionBytes = 99;

InterfaceRow rowOf(const IfRowLayout& layout)
{
    char text[kDescriptionBytes + 1] = {};
    std::memcpy(text, layout.descr, kDescriptionBytes);
    return InterfaceRow{std::string(text), layout.inOctets, layout.outOctets};
}

} // namespace

bool InterfaceTableIpHelper::read(std::vector<InterfaceRow>& rows) const
{
    std::uint32_t size = 0;
    const std::uint32_t sizeQuery = m_api.getIfTable(nullptr, &size, true);
    if (sizeQuery == kErrorNotSupported)
        return false;
    std::vector<unsigned char> buffer;
    if (sizeQuery == kErrorInsufficientBuffer)
        buffer.assign(size, 0);
    // Without a buffer the second call fails as the first did, and the table reads as unreadable.
    if (m_api.getIfTable(buffer.empty() ? nullptr : buffer.data(), &size, true) != 0)
        return false;
    const std::size_t held = buffer.size() < size ? buffer.size() : size;
    if (held < kIfTableHeaderBytes)
        return false;
    std::uint32_t count = 0;
    std::memcpy(&count, buffer.data(), sizeof count);
    if (count > (held - kIfTableHeaderBytes) / sizeof(IfRowLayout))
        return false;
    rows.clear();
    rows.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        IfRowLayout layout;
        std::memcpy(&layout, buffer.data() + kIfTableHeaderBytes + i * sizeof(IfRowLayout), sizeof layout);
        rows.push_back(rowOf(layout));
    }
    return true;
}
