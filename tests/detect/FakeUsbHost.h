/*
 * Stands in for UsbHostApi with plain containers: hubs maps a path to its port list, nodes holds a
 * device tree rooted at node 0, and registry maps full key paths to their values. openHub hands
 * out the address of a hubs entry, and ioControl reads that address back as the port list, so a
 * hub must sit in hubs from its open until its close. The tree calls index nodes directly by
 * DevNode. Because node() appends children in call order, that order is also the order sibling()
 * walks. openHandles counts opens minus closes.
 */
#pragma once

#include "UsbHubWalk.h"

#include <cstring>
#include <map>

// A machine in memory behind the hub walk: hubs with ports, the device-node tree, the registry. The hub I/O
// controls fill their buffers with the byte layouts the real hub driver uses.
class FakeUsbHost final : public UsbHostApi
{
public:
    // One hub port; a default Port is a connected non-hub device with zero ids, no strings and no
    // names.
    struct Port {
        bool connected = true;
        bool isHub = false;
        std::u16string downstream; // a hub's name, opened as \\.\<name>
        std::uint16_t vendor = 0, product = 0;
        // String descriptor indices, looked up in strings by descriptor(); index 0 is answered
        // with the language list instead.
        std::uint8_t manufacturerIndex = 0, productIndex = 0, serialIndex = 0;
        std::map<std::uint8_t, std::u16string> strings;
        // Answered for HubConnectionDriverKeyName; left empty, that request fails in name().
        std::u16string driverKey;
    };
    struct Node {
        // -1 marks the root, where sibling() and parent() both stop.
        int parent = -1;
        std::vector<int> children;
        std::map<std::uint32_t, std::u16string> properties;
    };
    // Keyed by the exact path openHub receives; a port's downstream name is never looked up here
    // on its own.
    std::map<std::u16string, std::vector<Port>> hubs;
    // A path listed here but absent from hubs makes openHub return null.
    std::vector<std::u16string> interfaces;
    std::vector<Node> nodes{Node{}}; // node 0 is the root
    // registrySubKeys derives child keys from these full paths, so an intermediate key needs no
    // entry of its own.
    std::map<std::u16string, std::map<std::u16string, std::u16string>> registry;
    int openHandles = 0;

    // Appends a node, links it as the last child of parent and returns its index. parent is used
    // unchecked, so it must already exist. On a fresh host, node(0, ...) returns 1 and
    // nodes[0].children becomes {1}.
    int node(int parent, std::map<std::uint32_t, std::u16string> properties)
    {
        nodes.push_back(Node{parent, {}, std::move(properties)});
        const int id = static_cast<int>(nodes.size()) - 1;
        // The parent is indexed only after push_back, which may reallocate nodes, so no reference
        // into the vector is held across it.
        nodes[static_cast<std::size_t>(parent)].children.push_back(id);
        return id;
    }

    std::vector<std::u16string> hubInterfacePaths() override { return interfaces; }
    // The flag is ignored; the handle stays valid while its hubs entry lives.
    void* openHub(const std::u16string& path, bool) override
    {
        const auto it = hubs.find(path);
        if (it == hubs.end())
            return nullptr;
        ++openHandles;
        return &it->second;
    }
    void closeHub(void*) override { --openHandles; }
    // The input length is ignored, and buffer must be large enough for every offset written. Every
    // code except HubNodeInformation starts with a 1-based port index in the buffer's first four
    // bytes.
    bool ioControl(void* hub, std::uint32_t code, void* buffer, std::uint32_t, std::uint32_t outBytes,
                   std::uint32_t* returned) override
    {
        auto* bytes = static_cast<unsigned char*>(buffer);
        const auto& ports = *static_cast<std::vector<Port>*>(hub);
        if (code == HubNodeInformation) {
            // Only the port count is filled in, as one byte at offset 6.
            bytes[6] = static_cast<unsigned char>(ports.size());
            *returned = outBytes;
            return true;
        }
        std::uint32_t index = 0;
        std::memcpy(&index, bytes, 4);
        // Index 0 or past the end fails; with three ports, index 4 returns false.
        if (index < 1 || index > ports.size())
            return false;
        const Port& port = ports[index - 1];
        // Vendor and product are copied as two bytes each at offsets 12 and 14, in host byte
        // order. Flags follow as 0 or 1 at offsets 24 and 31.
        if (code == HubConnectionInformation) {
            std::memcpy(bytes + 12, &port.vendor, 2);
            std::memcpy(bytes + 14, &port.product, 2);
            bytes[18] = port.manufacturerIndex;
            bytes[19] = port.productIndex;
            bytes[20] = port.serialIndex;
            bytes[24] = port.isHub;
            bytes[31] = port.connected;
            *returned = outBytes;
            return true;
        }
        // Both name requests share name(): the connection name yields downstream, and the driver
        // key name yields driverKey.
        if (code == HubConnectionName || code == HubConnectionDriverKeyName)
            return name(code == HubConnectionName ? port.downstream : port.driverKey, bytes, outBytes, returned);
        if (code == HubDescriptorFromConnection)
            return descriptor(port, bytes, returned);
        // Any other code fails.
        return false;
    }

    bool rootNode(DevNode* n) override { return *n = 0, true; }
    // Only the first child is reported; the rest are reached through sibling(). out is untouched
    // when there is none.
    bool child(DevNode n, DevNode* out) override
    {
        const auto& children = nodes[n].children;
        return !children.empty() && (*out = static_cast<DevNode>(children.front()), true);
    }
    bool sibling(DevNode n, DevNode* out) override
    {
        if (nodes[n].parent < 0)
            return false;
        const auto& family = nodes[static_cast<std::size_t>(nodes[n].parent)].children;
        // The loop stops one short of the end, so the last child finds no successor and family[i +
        // 1] stays in range.
        for (std::size_t i = 0; i + 1 < family.size(); ++i) {
            if (family[i] == static_cast<int>(n))
                return *out = static_cast<DevNode>(family[i + 1]), true;
        }
        return false;
    }
    bool parent(DevNode n, DevNode* out) override
    {
        return nodes[n].parent >= 0 && (*out = static_cast<DevNode>(nodes[n].parent), true);
    }
    // A missing property returns false and leaves text untouched.
    bool property(DevNode n, NodeProperty which, std::u16string* text) override
    {
        const auto it = nodes[n].properties.find(which);
        return it != nodes[n].properties.end() && (*text = it->second, true);
    }
    bool instanceId(DevNode n, std::u16string* id) override
    {
        *id = u"NODE\\" + std::u16string(1, static_cast<char16_t>(u'0' + n));
        return true;
    }
    // Every node reports the same status bits and problem 0.
    bool status(DevNode, std::uint32_t* s, std::uint32_t* problem) override
    {
        *s = 0x0A; // started, has a driver
        *problem = 0;
        return true;
    }
    // Lists the immediate child names under key by taking each full path that starts with key plus
    // a backslash and cutting it at the next backslash. A name equal to the last one pushed is
    // skipped. A key followed by its own deeper subkeys in sorted order is therefore listed once.
    std::vector<std::u16string> registrySubKeys(const std::u16string& key) override
    {
        std::vector<std::u16string> names;
        const std::u16string prefix = key + u"\\";
        for (const auto& entry : registry) {
            if (entry.first.rfind(prefix, 0) != 0)
                continue;
            const std::u16string name =
                entry.first.substr(prefix.size(), entry.first.find(u'\\', prefix.size()) - prefix.size());
            if (names.empty() || names.back() != name)
                names.push_back(name);
        }
        return names;
    }
    // Only an exact key match counts; a missing value name also returns false.
    bool registryText(const std::u16string& key, const std::u16string& name, std::u16string* text) override
    {
        const auto it = registry.find(key);
        if (it == registry.end() || !it->second.count(name))
            return false;
        *text = it->second.at(name);
        return true;
    }

private:
    // The total size needed is always written at offset 4. The NUL-terminated UTF-16 text goes at
    // offset 8 only when it fits, so a short buffer gets back its own size and can retry with
    // actual. For "USB#HUB#7", actual = 8 + 10 * 2 = 28.
    static bool name(const std::u16string& text, unsigned char* bytes, std::uint32_t outBytes, std::uint32_t* returned)
    {
        // A port with no downstream or no driverKey fails the request here.
        if (text.empty())
            return false;
        const auto actual = static_cast<std::uint32_t>(8 + (text.size() + 1) * 2);
        std::memcpy(bytes + 4, &actual, 4);
        if (outBytes >= actual)
            std::memcpy(bytes + 8, text.c_str(), (text.size() + 1) * 2);
        *returned = outBytes >= actual ? actual : outBytes;
        return true;
    }
    // Reads the requested index from byte 6. It answers at offset 12 with a length byte, type 3,
    // then the text without a terminator. "QEL" gives length 2 + 2 * 3 = 8 and returned = 12 + 8 =
    // 20.
    static bool descriptor(const Port& port, unsigned char* bytes, std::uint32_t* returned)
    {
        const std::uint8_t index = bytes[6];
        std::u16string text = u"\u0409"; // descriptor 0: US English
        if (index != 0) {
            const auto it = port.strings.find(index);
            if (it == port.strings.end())
                return false;
            text = it->second;
        }
        bytes[12] = static_cast<unsigned char>(2 + 2 * text.size());
        bytes[13] = 3;
        std::memcpy(bytes + 14, text.data(), 2 * text.size());
        *returned = 12u + bytes[12];
        return true;
    }
};
