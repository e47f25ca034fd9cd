/*
 * Finds the card's COM port numbers on Windows by walking the USB hubs with hub I/O controls. Each
 * connected non-hub device gives its descriptor IDs and strings, and its driver key leads to its
 * node in the device tree, from which its class, status and child functions are read. HubWalk
 * gathers these devices in one vector as scanUsbHubs hands it each hub interface, and it descends
 * into downstream hubs. detectCardComPorts flattens each device and its functions into NamedPorts
 * and lets pickPortsByName choose the modem and control ports. Port numbers come from the COMn in
 * a friendly name, or else from the registry's USB enumeration.
 */
#include "UsbHubWalk.h"
#include "PortPicking.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// Buffer layouts of the hub I/O controls (usbioctl.h, byte-packed):
//   USB_NODE_INFORMATION (76)             NodeType(4) HubDescriptor{bLength bType bNumberOfPorts ...} ...
//   USB_NODE_CONNECTION_INFORMATION (35)  ConnectionIndex(4) DeviceDescriptor(18) CurrentConfig(1)
//                                         LowSpeed(1) DeviceIsHub(1) DeviceAddress(2) OpenPipes(4) Status(4)
//   USB_DESCRIPTOR_REQUEST (12 + data)    ConnectionIndex(4) bmRequest bRequest wValue(2) wIndex(2) wLength(2)
//   USB_NODE_CONNECTION_[DRIVERKEY_]NAME  ConnectionIndex(4) ActualLength(4) Name(UTF-16 ...)
constexpr std::uint32_t kNodeInformationBytes = 76;
// Offsets point into the byte-packed buffers sketched above. Byte 6 of the node information is the
// hub descriptor's port count. Connection offsets count from the buffer start, e.g. vendor 12 = 4
// index bytes + 8 into the device descriptor.
constexpr std::size_t kPortCountOffset = 6;
constexpr std::uint32_t kConnectionBytes = 35;
constexpr std::size_t kVendorOffset = 12;
constexpr std::size_t kProductOffset = 14;
constexpr std::size_t kManufacturerIndexOffset = 18;
constexpr std::size_t kProductIndexOffset = 19;
constexpr std::size_t kSerialIndexOffset = 20;
constexpr std::size_t kIsHubOffset = 24;
constexpr std::size_t kStatusOffset = 31;
constexpr std::uint32_t kDeviceConnected = 1;
constexpr std::uint32_t kRequestHeaderBytes = 12;
constexpr std::uint32_t kDescriptorRequestBytes = kRequestHeaderBytes + 255;
constexpr std::uint32_t kNameHeaderBytes = 8;
// This is enough for the index, the length and one name unit: 4 + 4 + 2 bytes.
constexpr std::uint32_t kNameProbeBytes = 10;
constexpr std::uint32_t kLongestName = 64 * 1024;
constexpr std::uint8_t kStringDescriptorType = 3;
// Hubs chain at most five deep below the root hub; deeper names point back at a hub already walked.
constexpr int kDeepestHub = 8;
// Driver keys are compared on this many characters at most.
constexpr std::size_t kDriverKeyCompared = 512;

constexpr const char16_t* kUsbEnum = u"SYSTEM\\CurrentControlSet\\Enum\\usb";
constexpr const char16_t* kPortsClass = u"{4D36E978-E325-11CE-BFC1-08002BE10318}";
constexpr const char16_t* kModemClass = u"{4D36E96D-E325-11CE-BFC1-08002BE10318}";
constexpr const char16_t* kSkippedClasses[] = {u"{4D36E96F-E325-11CE-BFC1-08002BE10318}",  // mouse
                                               u"{4D36E96B-E325-11CE-BFC1-08002BE10318}",  // keyboard
                                               u"{745A17A0-74D3-11D0-B6FE-00A0C90F57DA}"}; // HID
// Node status bits of the configuration manager (cfg.h).
constexpr std::uint32_t kNodeHasProblem = 0x400;

// get and put copy through memcpy because the fields sit unaligned in packed buffers; values are
// in the host's byte order.
template <typename T> T get(const unsigned char* bytes, std::size_t offset)
{
    T value;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}

template <typename T> void put(unsigned char* bytes, std::size_t offset, T value)
{
    std::memcpy(bytes + offset, &value, sizeof value);
}

// Copies `units` UTF-16 units and cuts at the first zero; the caller must supply that many
// readable units.
std::u16string utf16At(const unsigned char* bytes, std::size_t units)
{
    std::u16string text(units, u'\0');
    std::memcpy(text.data(), bytes, units * sizeof(char16_t));
    const std::size_t end = text.find(u'\0');
    return end == std::u16string::npos ? text : text.substr(0, end);
}

char16_t lowerAscii(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

std::u16string lower(std::u16string text)
{
    for (char16_t& c : text)
        c = lowerAscii(c);
    return text;
}

// limit cuts both sides before comparing, so two keys that agree in their first limit units
// compare equal.
bool equalNoCase(const std::u16string& a, const std::u16string& b, std::size_t limit = std::u16string::npos)
{
    return lower(a.substr(0, limit)) == lower(b.substr(0, limit));
}

// atoi: leading blanks, a sign, then the digits up to the first other character.
int leadingInteger(const std::u16string& text)
{
    // Example: " -42x" skips the blank, takes the sign, reads 4 and 2, stops at x and returns -42;
    // text with no digits gives 0.
    std::size_t i = text.find_first_not_of(u" \t");
    if (i == std::u16string::npos)
        return 0;
    const bool negative = text[i] == u'-';
    if (text[i] == u'-' || text[i] == u'+')
        ++i;
    long long value = 0;
    // The loop stops once the value passes INT_MAX, so it stays within long long, and the result
    // is then clamped to INT_MIN or INT_MAX.
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9' && value <= INT_MAX; ++i)
        value = value * 10 + (text[i] - u'0');
    if (value > INT_MAX)
        return negative ? INT_MIN : INT_MAX;
    return static_cast<int>(negative ? -value : value);
}

std::string utf8(const std::u16string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // A high surrogate followed by a low one joins into one code point, e.g. D83D DE00 becomes
        // 1F600 and four bytes; a lone surrogate is written as three bytes.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Collects the non-hub devices of every hub it is given into devices, in the order met. Between
// calls it keeps only the api reference.
class HubWalk
{
public:
    explicit HubWalk(UsbHostApi& api) : m_api(api) {}

    void scanHub(void* hub, int depth);
    std::vector<UsbHubDevice> devices;

private:
    std::u16string connectionName(void* hub, std::uint32_t port, std::uint32_t code);
    bool readStringDescriptor(void* hub, std::uint32_t port, std::uint8_t index, std::uint16_t language,
                              std::vector<unsigned char>& reply);
    std::u16string readString(void* hub, std::uint32_t port, std::uint8_t index);
    void scanPort(void* hub, std::uint32_t port, int depth);
    void addDevice(void* hub, std::uint32_t port, const unsigned char* connection);
    bool findNode(const std::u16string& driverKey, DevNode* found);
    bool matchNode(UsbHubDevice& device, const std::u16string& driverKey);
    void readNode(DevNode node, UsbHubFunction& record);
    void readFunctions(DevNode first, UsbHubDevice& device);
    std::u16string text(DevNode node, NodeProperty which);

    UsbHostApi& m_api;
};

void HubWalk::scanHub(void* hub, int depth)
{
    unsigned char info[kNodeInformationBytes] = {};
    std::uint32_t returned = 0;
    if (!m_api.ioControl(hub, HubNodeInformation, info, sizeof info, sizeof info, &returned))
        return;
    // Ports are numbered from 1, so a hub that reports 0 ports is walked no further.
    const std::uint8_t ports = info[kPortCountOffset];
    for (std::uint32_t port = 1; port <= ports; ++port)
        scanPort(hub, port, depth);
}

void HubWalk::scanPort(void* hub, std::uint32_t port, int depth)
{
    unsigned char connection[kConnectionBytes] = {};
    put<std::uint32_t>(connection, 0, port);
    std::uint32_t returned = 0;
    // Any status other than connected, such as an empty port, is skipped.
    if (!m_api.ioControl(hub, HubConnectionInformation, connection, sizeof connection, sizeof connection, &returned) ||
        get<std::uint32_t>(connection, kStatusOffset) != kDeviceConnected)
        return;
    if (!connection[kIsHubOffset]) {
        addDevice(hub, port, connection);
        return;
    }
    const std::u16string name = connectionName(hub, port, HubConnectionName);
    if (name.empty() || depth >= kDeepestHub)
        return;
    if (void* downstream = m_api.openHub(u"\\\\.\\" + name, true)) {
        scanHub(downstream, depth + 1);
        m_api.closeHub(downstream);
    }
}

// The two-step name query: a 10-byte buffer learns the length, then a buffer of that length gets the name.
std::u16string HubWalk::connectionName(void* hub, std::uint32_t port, std::uint32_t code)
{
    unsigned char probe[kNameProbeBytes] = {};
    put<std::uint32_t>(probe, 0, port);
    std::uint32_t returned = 0;
    if (!m_api.ioControl(hub, code, probe, sizeof probe, sizeof probe, &returned))
        return {};
    // The probe's second field is the whole reply size, header included, so a size of 8 bytes or
    // less means there is no name.
    const auto length = get<std::uint32_t>(probe, 4);
    if (length <= kNameHeaderBytes || length > kLongestName)
        return {};
    std::vector<unsigned char> buffer(length, 0);
    put<std::uint32_t>(buffer.data(), 0, port);
    if (!m_api.ioControl(hub, code, buffer.data(), length, length, &returned))
        return {};
    // Example: length 40 gives (40 - 8) / 2 = 16 units, cut at the first zero.
    return utf16At(buffer.data() + kNameHeaderBytes, (length - kNameHeaderBytes) / sizeof(char16_t));
}

// A reply counts when it holds a whole string descriptor: type 3, an even length, and exactly the
// descriptor's length returned after the request header.
bool HubWalk::readStringDescriptor(void* hub, std::uint32_t port, std::uint8_t index, std::uint16_t language,
                                   std::vector<unsigned char>& reply)
{
    // The buffer is the request header plus 255 data bytes, and the reply lands in the same buffer
    // after the header.
    reply.assign(kDescriptorRequestBytes, 0);
    put<std::uint32_t>(reply.data(), 0, port);
    reply[4] = 0x80; // device to host, standard, device
    reply[5] = 6;    // GET_DESCRIPTOR
    // wValue carries descriptor type 3 in its high byte and the string index in its low byte, e.g.
    // index 2 gives 0x0302.
    put<std::uint16_t>(reply.data(), 6, static_cast<std::uint16_t>(0x0300 | index));
    put<std::uint16_t>(reply.data(), 8, language);
    // wLength 255 asks for all the data area holds; a descriptor's bLength is one byte, so it
    // cannot exceed that.
    put<std::uint16_t>(reply.data(), 10, 255);
    std::uint32_t returned = 0;
    if (!m_api.ioControl(hub, HubDescriptorFromConnection, reply.data(), kDescriptorRequestBytes,
                         kDescriptorRequestBytes, &returned))
        return false;
    // Example: an 8-byte descriptor (2 header bytes, 3 units) is accepted only when returned is
    // 20.
    const std::uint8_t length = reply[kRequestHeaderBytes];
    return returned >= kRequestHeaderBytes + 2 && reply[kRequestHeaderBytes + 1] == kStringDescriptorType &&
           returned == length + kRequestHeaderBytes && length % 2 == 0;
}

// String descriptor 0 lists the languages; the string is read in each, and the last one read is kept.
std::u16string HubWalk::readString(void* hub, std::uint32_t port, std::uint8_t index)
{
    std::vector<unsigned char> reply;
    // Descriptor 0 is read before index 0 is refused, so a device without a languages list gives
    // no strings at all.
    if (!readStringDescriptor(hub, port, 0, 0, reply) || index == 0)
        return {};
    // Copied because reply is overwritten by each string read below.
    const std::vector<unsigned char> languages = reply;
    // bLength minus its 2-byte header, counted in 2-byte language IDs: bLength 4 gives one
    // language.
    const std::size_t count = (languages[kRequestHeaderBytes] - 2u) / 2;
    std::u16string text;
    for (std::size_t i = 0; i < count; ++i) {
        const auto language = get<std::uint16_t>(languages.data(), kRequestHeaderBytes + 2 + 2 * i);
        // A failed language keeps the text of an earlier one.
        if (readStringDescriptor(hub, port, index, language, reply))
            text = utf16At(reply.data() + kRequestHeaderBytes + 2, (reply[kRequestHeaderBytes] - 2u) / 2);
    }
    return text;
}

void HubWalk::addDevice(void* hub, std::uint32_t port, const unsigned char* connection)
{
    UsbHubDevice device;
    device.vendorId = get<std::uint16_t>(connection, kVendorOffset);
    device.productId = get<std::uint16_t>(connection, kProductOffset);
    device.manufacturer = readString(hub, port, connection[kManufacturerIndexOffset]);
    device.product = readString(hub, port, connection[kProductIndexOffset]);
    device.serial = readString(hub, port, connection[kSerialIndexOffset]);
    // An empty driver key keeps the device with only its descriptor data. A key with no matching
    // node, or a node of a skipped class, drops the device.
    const std::u16string driverKey = connectionName(hub, port, HubConnectionDriverKeyName);
    if (driverKey.empty() || matchNode(device, driverKey))
        devices.push_back(std::move(device));
}

std::u16string HubWalk::text(DevNode node, NodeProperty which)
{
    std::u16string value;
    return m_api.property(node, which, &value) ? value : std::u16string();
}

// Depth-first from the root: first child, else next sibling, else up to the parent's next sibling.
bool HubWalk::findNode(const std::u16string& driverKey, DevNode* found)
{
    DevNode node = 0;
    if (!m_api.rootNode(&node))
        return false;
    for (;;) {
        // The root is checked too, before any step. The walk ends with false once climbing reaches
        // a node with neither a sibling nor a parent.
        if (equalNoCase(text(node, NodeDriverKey), driverKey, kDriverKeyCompared)) {
            *found = node;
            return true;
        }
        DevNode next = 0;
        if (m_api.child(node, &next)) {
            node = next;
            continue;
        }
        // Climbs until some ancestor has a next sibling. The parent itself is not tested again
        // because it was tested on the way down.
        while (!m_api.sibling(node, &next)) {
            if (!m_api.parent(node, &next))
                return false;
            node = next;
        }
        node = next;
    }
}

bool HubWalk::matchNode(UsbHubDevice& device, const std::u16string& driverKey)
{
    DevNode node = 0;
    if (!findNode(driverKey, &node))
        return false;
    // Mouse, keyboard and HID nodes end the match, so addDevice drops the device.
    const std::u16string classGuid = text(node, NodeClassGuid);
    for (const char16_t* skipped : kSkippedClasses) {
        if (equalNoCase(classGuid, skipped))
            return false;
    }
    // Reads the device node's own fields into the device, which is itself a function record.
    readNode(node, device);
    DevNode first = 0;
    if (m_api.child(node, &first)) {
        // The functions describe the ports; the device node itself is only their parent.
        device.friendlyName.clear();
        device.portNumber = 0;
        readFunctions(first, device);
    }
    return true;
}

void HubWalk::readNode(DevNode node, UsbHubFunction& record)
{
    record.classGuid = text(node, NodeClassGuid);
    record.hardwareId = text(node, NodeHardwareId);
    record.description = text(node, NodeDescription);
    record.location = text(node, NodeLocation);
    m_api.instanceId(node, &record.instanceId);
    std::uint32_t status = 0;
    std::uint32_t problem = 0;
    // Status becomes 1 when the problem flag is set or a problem code is given, else 2; a failed
    // status query leaves the field as it was.
    if (m_api.status(node, &status, &problem))
        record.status = (status & kNodeHasProblem) || problem ? 1 : 2;
    // Only nodes of the Ports or Modem class get a friendly name and port number. Other functions
    // keep an empty name, which pickPortsByName passes over.
    if (equalNoCase(record.classGuid, kPortsClass) || equalNoCase(record.classGuid, kModemClass)) {
        record.friendlyName = text(node, NodeFriendlyName);
        record.portNumber = comPortNumber(m_api, record.friendlyName);
    }
}

void HubWalk::readFunctions(DevNode first, UsbHubDevice& device)
{
    // Pre-order walk of the subtree: each node, then its descendants, then its next sibling, all
    // appended to device.functions in that order.
    DevNode node = first;
    do {
        UsbHubFunction function;
        readNode(node, function);
        device.functions.push_back(std::move(function));
        DevNode child = 0;
        if (m_api.child(node, &child))
            readFunctions(child, device);
    } while (m_api.sibling(node, &node));
}

// The registry's USB enumeration: a Modem instance of the same friendly name names its port in
// "Device Parameters"\PortName ("COM12").
int registryPortNumber(UsbHostApi& api, const std::u16string& friendlyName)
{
    const std::u16string wanted = lower(friendlyName);
    const std::u16string base = kUsbEnum;
    for (const std::u16string& device : api.registrySubKeys(base)) {
        for (const std::u16string& instance : api.registrySubKeys(base + u"\\" + device)) {
            const std::u16string key = base + u"\\" + device + u"\\" + instance;
            // Class must be exactly Modem, while the friendly name may match in any ASCII letter
            // case.
            std::u16string value;
            if (!api.registryText(key, u"Class", &value) || value != u"Modem" ||
                !api.registryText(key, u"FriendlyName", &value) || lower(value) != wanted ||
                !api.registryText(key + u"\\Device Parameters", u"PortName", &value))
                continue;
            const std::u16string portName = lower(value);
            // The number follows the first m, so "com12" gives 12. A name without an m, or without
            // a positive number, moves on to the next instance.
            const std::size_t m = portName.find(u'm');
            const int number = m == std::u16string::npos ? 0 : leadingInteger(portName.substr(m + 1));
            if (number > 0)
                return number;
        }
    }
    return 0;
}

} // namespace

int comPortNumber(UsbHostApi& api, const std::u16string& friendlyName)
{
    // The search for COM is case-sensitive. Example: "... (COM7)" leaves "7)", the bracket is
    // removed, and the result is 7.
    const std::size_t com = friendlyName.find(u"COM");
    if (com != std::u16string::npos) {
        std::u16string rest = friendlyName.substr(com + 3);
        rest.erase(std::remove(rest.begin(), rest.end(), u')'), rest.end());
        if (const int number = leadingInteger(rest); number > 0)
            return number;
    }
    // A number of zero, or no COM in the name, falls back to the registry, which also gives 0 when
    // nothing matches.
    return registryPortNumber(api, friendlyName);
}

std::vector<UsbHubDevice> scanUsbHubs(UsbHostApi& api)
{
    HubWalk walk(api);
    // Each hub interface is opened for reading and walked from depth 0; a hub that does not open
    // is skipped.
    for (const std::u16string& path : api.hubInterfacePaths()) {
        if (void* hub = api.openHub(path, false)) {
            walk.scanHub(hub, 0);
            api.closeHub(hub);
        }
    }
    return std::move(walk.devices);
}

int detectCardComPorts(UsbHostApi& api, DetectResult* result)
{
    // A null result returns 0 without walking.
    if (!result)
        return 0;
    // Cleared first, so a port that is not found reports 0.
    result->modemPort = 0;
    result->controlPort = 0;
    std::vector<NamedPort> named;
    const auto add = [&named](const UsbHubFunction& port, bool isFunction) {
        // Each device's own record goes before its functions, keeping the order pickPortsByName
        // relies on; hasNumber is portNumber > 0, as COM numbers start at 1.
        named.push_back({utf8(port.friendlyName), port.portNumber, isFunction, port.portNumber > 0});
    };
    for (const UsbHubDevice& device : scanUsbHubs(api)) {
        add(device, false);
        for (const UsbHubFunction& function : device.functions)
            add(function, true);
    }
    const PortPick pick = pickPortsByName(named);
    if (pick.modem >= 0)
        result->modemPort = named[static_cast<std::size_t>(pick.modem)].number;
    if (pick.control >= 0)
        result->controlPort = named[static_cast<std::size_t>(pick.control)].number;
    // Always returns 0, so the caller learns the outcome only from the two port numbers.
    return 0;
}
