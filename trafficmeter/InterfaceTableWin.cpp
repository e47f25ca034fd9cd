// The interface table of Windows, read with GetIfTable of the IP Helper API.
#include "InterfaceTableIpHelper.h"

// winsock2.h before windows.h, and both before iphlpapi.h, which builds on their types.
#include <winsock2.h>

#include <windows.h>

#include <iphlpapi.h>

#include <cstddef>

static_assert(sizeof(MIB_IFROW) == sizeof(IfRowLayout), "MIB_IFROW layout");
static_assert(offsetof(MIB_IFROW, dwInOctets) == offsetof(IfRowLayout, inOctets), "MIB_IFROW layout");
static_assert(offsetof(MIB_IFROW, dwOutOctets) == offsetof(IfRowLayout, outOctets), "MIB_IFROW layout");
static_assert(offsetof(MIB_IFROW, bDescr) == offsetof(IfRowLayout, descr), "MIB_IFROW layout");
static_assert(offsetof(MIB_IFTABLE, table) == kIfTableHeaderBytes, "MIB_IFTABLE layout");
static_assert(ERROR_NOT_SUPPORTED == kErrorNotSupported && ERROR_INSUFFICIENT_BUFFER == kErrorInsufficientBuffer,
              "GetIfTable results");

namespace {

class IfTableApiWin final : public IfTableApi
{
public:
    std::uint32_t getIfTable(void* table, std::uint32_t* size, bool sorted) const override
    {
        ULONG length = *size;
        const DWORD result = GetIfTable(static_cast<PMIB_IFTABLE>(table), &length, sorted ? TRUE : FALSE);
        *size = length;
        return result;
    }
};

} // namespace

const InterfaceTable& systemInterfaceTable()
{
    static const IfTableApiWin api;
    static const InterfaceTableIpHelper table(api);
    return table;
}
