#pragma once

#include "InterfaceTable.h"

#include <cstdint>

// The IP Helper API's interface table (iphlpapi.h), byte for byte, so the walk below reads the same bytes on
// Windows and, over a fake, in the native tests.
//   MIB_IFTABLE  = DWORD dwNumEntries; MIB_IFROW table[dwNumEntries]
//   MIB_IFROW    = 860 bytes, 4-byte aligned, the fields below in this order
struct IfRowLayout {
    char16_t name[256];
    std::uint32_t index, type, mtu, speed, physAddrLen;
    std::uint8_t physAddr[8];
    std::uint32_t adminStatus, operStatus, lastChange;
    std::uint32_t inOctets, inUcastPkts, inNUcastPkts, inDiscards, inErrors, inUnknownProtos;
    std::uint32_t outOctets, outUcastPkts, outNUcastPkts, outDiscards, outErrors, outQLen;
    std::uint32_t descrLen;
    std::uint8_t descr[256];
};
static_assert(sizeof(IfRowLayout) == 860, "MIB_IFROW is 860 bytes");
inline constexpr std::uint32_t kIfTableHeaderBytes = 4;

// Result codes of GetIfTable that the walk tells apart (winerror.h).
inline constexpr std::uint32_t kErrorNotSupported = 50;
inline constexpr std::uint32_t kErrorInsufficientBuffer = 122;

// GetIfTable(table, &size, sorted): Windows calls the real one; tests give a fake.
class IfTableApi
{
public:
    virtual ~IfTableApi() = default;
    virtual std::uint32_t getIfTable(void* table, std::uint32_t* size, bool sorted) const = 0;
};

// The interface table as GetIfTable gives it:
//   1. GetIfTable(null, &size, TRUE) learns the size; ERROR_NOT_SUPPORTED: unreadable; on
//      ERROR_INSUFFICIENT_BUFFER `size` bytes are allocated;
//   2. GetIfTable(buffer, &size, TRUE) reads the table sorted by index; any non-zero result: unreadable;
//   3. each row's description is at most 99 bytes of bDescr, up to its first zero byte.
// A table whose row count does not fit in the bytes it came in is unreadable too.
class InterfaceTableIpHelper final : public InterfaceTable
{
public:
    explicit InterfaceTableIpHelper(const IfTableApi& api) : m_api(api) {}
    bool read(std::vector<InterfaceRow>& rows) const override;

private:
    const IfTableApi& m_api;
};
