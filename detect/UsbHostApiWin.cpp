// The USB hubs, device tree and registry of Windows behind the walk of UsbHubWalk.cpp.
#include "UsbHubWalk.h"

// windows.h first: the other system headers build on its types.
#include <windows.h>

#include <cfgmgr32.h>
#include <setupapi.h>

#include <memory>

// wide and fromWide reinterpret UTF-16 buffers in place, which needs WCHAR and char16_t of one
// size.
static_assert(sizeof(WCHAR) == sizeof(char16_t), "UTF-16 texts");
// The walk's NodeProperty values are passed straight to CM_Get_DevNode_Registry_PropertyW, so each
// must equal its CM_DRP constant.
static_assert(CM_DRP_DEVICEDESC == NodeDescription && CM_DRP_HARDWAREID == NodeHardwareId &&
                  CM_DRP_CLASSGUID == NodeClassGuid && CM_DRP_DRIVER == NodeDriverKey &&
                  CM_DRP_FRIENDLYNAME == NodeFriendlyName && CM_DRP_LOCATION_INFORMATION == NodeLocation,
              "device-node properties");

namespace {

const wchar_t* wide(const std::u16string& text)
{
    return reinterpret_cast<const wchar_t*>(text.c_str());
}

// Reads up to the first zero unit, so the source must be zero-terminated.
std::u16string fromWide(const wchar_t* text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text));
}

// The USB hub device interface class.
const GUID kHubInterface = {0xF18A0E88, 0xC30C, 0x11D0, {0x88, 0x15, 0x00, 0xA0, 0xC9, 0x06, 0xBE, 0xD8}};

// Read-only handle to a key below HKEY_LOCAL_MACHINE. A key that cannot be opened leaves get()
// null, which callers test before use. The handle is closed on destruction.
class RegistryKey
{
public:
    explicit RegistryKey(const std::u16string& path)
    {
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, wide(path), 0, KEY_READ, &m_key) != ERROR_SUCCESS)
            m_key = nullptr;
    }
    ~RegistryKey()
    {
        if (m_key)
            RegCloseKey(m_key);
    }
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;
    HKEY get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

class UsbHostApiWin final : public UsbHostApi
{
public:
    // Lists the device paths of the present hub interfaces. Enumeration stops at the first index
    // SetupDiEnumDeviceInterfaces refuses, which is normally the end of the list.
    std::vector<std::u16string> hubInterfacePaths() override
    {
        std::vector<std::u16string> paths;
        const HDEVINFO set =
            SetupDiGetClassDevsW(&kHubInterface, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
        if (set == INVALID_HANDLE_VALUE)
            return paths;
        SP_DEVICE_INTERFACE_DATA data{};
        data.cbSize = sizeof data;
        for (DWORD i = 0; SetupDiEnumDeviceInterfaces(set, nullptr, &kHubInterface, i, &data); ++i) {
            DWORD size = 0;
            // The first call, with no buffer, only learns the needed size. A size smaller than the
            // detail header means no usable path, so that interface is skipped.
            SetupDiGetDeviceInterfaceDetailW(set, &data, nullptr, 0, &size, nullptr);
            if (size < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W))
                continue;
            std::unique_ptr<unsigned char[]> buffer(new unsigned char[size]());
            auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer.get());
            // cbSize must be the fixed header size, not the allocated size, or the detail call
            // fails.
            detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
            if (SetupDiGetDeviceInterfaceDetailW(set, &data, detail, size, nullptr, nullptr))
                paths.push_back(fromWide(detail->DevicePath));
        }
        SetupDiDestroyDeviceInfoList(set);
        return paths;
    }

    void* openHub(const std::u16string& path, bool forWriting) override
    {
        // A failed open returns null rather than INVALID_HANDLE_VALUE, because the walk tests for
        // null.
        const HANDLE hub = CreateFileW(wide(path), forWriting ? GENERIC_WRITE : GENERIC_READ,
                                       forWriting ? FILE_SHARE_WRITE : FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       OPEN_EXISTING, 0, nullptr);
        return hub == INVALID_HANDLE_VALUE ? nullptr : hub;
    }

    bool ioControl(void* hub, std::uint32_t code, void* buffer, std::uint32_t inBytes, std::uint32_t outBytes,
                   std::uint32_t* returned) override
    {
        DWORD got = 0;
        // One buffer serves as both input and output, since the hub controls fill in the request
        // they were given.
        const BOOL ok = DeviceIoControl(hub, code, buffer, inBytes, buffer, outBytes, &got, nullptr);
        *returned = got;
        return ok != FALSE;
    }

    void closeHub(void* hub) override { CloseHandle(hub); }

    bool rootNode(DevNode* node) override
    {
        DEVINST root = 0;
        // The root is written out even when the locate fails; callers go by the returned flag.
        const bool ok = CM_Locate_DevNodeW(&root, nullptr, CM_LOCATE_DEVNODE_NORMAL) == CR_SUCCESS;
        *node = root;
        return ok;
    }
    bool child(DevNode node, DevNode* first) override { return relative(CM_Get_Child, node, first); }
    bool sibling(DevNode node, DevNode* next) override { return relative(CM_Get_Sibling, node, next); }
    bool parent(DevNode node, DevNode* up) override { return relative(CM_Get_Parent, node, up); }

    bool property(DevNode node, NodeProperty which, std::u16string* text) override
    {
        ULONG bytes = 0;
        // The sizing call must report CR_BUFFER_SMALL with a nonzero size. Any other answer, such
        // as a missing property, gives false.
        if (CM_Get_DevNode_Registry_PropertyW(node, which, nullptr, nullptr, &bytes, 0) != CR_BUFFER_SMALL || !bytes)
            return false;
        // One extra zeroed unit ensures termination even when the value's byte count is odd or
        // lacks a final zero.
        std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 1, L'\0');
        if (CM_Get_DevNode_Registry_PropertyW(node, which, nullptr, buffer.data(), &bytes, 0) != CR_SUCCESS)
            return false;
        *text = fromWide(buffer.data()); // a hardware ID list gives its first entry
        return true;
    }

    bool instanceId(DevNode node, std::u16string* id) override
    {
        ULONG length = 0;
        if (CM_Get_Device_ID_Size(&length, node, 0) != CR_SUCCESS)
            return false;
        // The reported size excludes the terminating zero, hence length + 1.
        std::vector<wchar_t> buffer(length + 1, L'\0');
        if (CM_Get_Device_IDW(node, buffer.data(), length + 1, 0) != CR_SUCCESS)
            return false;
        *id = fromWide(buffer.data());
        return true;
    }

    bool status(DevNode node, std::uint32_t* status, std::uint32_t* problem) override
    {
        ULONG s = 0;
        ULONG p = 0;
        // Both outputs stay untouched on failure.
        if (CM_Get_DevNode_Status(&s, &p, node, 0) != CR_SUCCESS)
            return false;
        *status = s;
        *problem = p;
        return true;
    }

    std::vector<std::u16string> registrySubKeys(const std::u16string& path) override
    {
        std::vector<std::u16string> names;
        const RegistryKey key(path);
        if (!key.get())
            return names;
        wchar_t name[256];
        for (DWORD i = 0;; ++i) {
            // Reset each round because RegEnumKeyExW replaces it with the returned name's length.
            // Any non-success, including the end of the keys, ends the loop.
            DWORD length = sizeof name / sizeof name[0];
            if (RegEnumKeyExW(key.get(), i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            names.push_back(std::u16string(reinterpret_cast<const char16_t*>(name), length));
        }
        return names;
    }

    bool registryText(const std::u16string& path, const std::u16string& name, std::u16string* text) override
    {
        const RegistryKey key(path);
        DWORD type = 0;
        DWORD bytes = 0;
        // Only REG_SZ and REG_EXPAND_SZ values count, and an expandable value is returned
        // unexpanded.
        if (!key.get() || RegQueryValueExW(key.get(), wide(name), nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS ||
            (type != REG_SZ && type != REG_EXPAND_SZ))
            return false;
        std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 1, L'\0');
        if (RegQueryValueExW(key.get(), wide(name), nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &bytes) !=
            ERROR_SUCCESS)
            return false;
        *text = fromWide(buffer.data()); // the stored text need not end in a zero; the buffer does
        return true;
    }

private:
    // Adapts CM_Get_Child, CM_Get_Sibling and CM_Get_Parent, which share one signature, to the
    // walk's bool-returning steps; out keeps its old value on failure.
    static bool relative(CONFIGRET(WINAPI* step)(PDEVINST, DEVINST, ULONG), DevNode node, DevNode* out)
    {
        DEVINST next = 0;
        if (step(&next, node, 0) != CR_SUCCESS)
            return false;
        *out = next;
        return true;
    }
};

} // namespace

// Each call gives a fresh instance; the class holds no state.
std::unique_ptr<UsbHostApi> systemUsbHostApi()
{
    return std::make_unique<UsbHostApiWin>();
}
