#pragma once

// The walk of the USB hubs on Windows, in plain C++ over a small interface to the system (SetupAPI, the hub
// I/O controls, the configuration manager's device tree, the registry), so the native tests drive the same
// walk over a fake machine.
#include "detect.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What the walk records of one function (a device node below a USB device's node).
struct UsbHubFunction {
    std::u16string classGuid;
    std::u16string hardwareId;
    std::u16string description;
    std::u16string instanceId;
    std::u16string location;
    int status = 0;              // 0 no driver key, 1 the node reports a problem, 2 started without a problem
    std::u16string friendlyName; // Ports and Modem classes only
    int portNumber = 0;          // COMn of the Ports and Modem classes, else 0
};

// One USB device (not a hub) on a hub port.
struct UsbHubDevice : UsbHubFunction {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::u16string manufacturer;
    std::u16string product;
    std::u16string serial;
    std::vector<UsbHubFunction> functions;
};

using DevNode = std::uint32_t;

// Device-node registry properties (CM_DRP_*).
enum NodeProperty : std::uint32_t {
    NodeDescription = 1,
    NodeHardwareId = 2,
    NodeClassGuid = 9,
    NodeDriverKey = 10,
    NodeFriendlyName = 13,
    NodeLocation = 14
};

// USB hub I/O controls (usbioctl.h).
enum HubControl : std::uint32_t {
    HubNodeInformation = 0x220408,
    HubConnectionInformation = 0x22040C,
    HubDescriptorFromConnection = 0x220410,
    HubConnectionName = 0x220414,
    HubConnectionDriverKeyName = 0x220420
};

class UsbHostApi
{
public:
    virtual ~UsbHostApi() = default;
    // Device paths of the present interfaces of the USB hub class {F18A0E88-C30C-11D0-8815-00A0C906BED8}.
    virtual std::vector<std::u16string> hubInterfacePaths() = 0;
    // Opens a hub (CreateFileW, open existing): for reading with read and write sharing, or for writing with
    // write sharing. Null when it cannot be opened.
    virtual void* openHub(const std::u16string& path, bool forWriting) = 0;
    // DeviceIoControl with one buffer for input and output.
    virtual bool ioControl(void* hub, std::uint32_t code, void* buffer, std::uint32_t inBytes, std::uint32_t outBytes,
                           std::uint32_t* returned) = 0;
    virtual void closeHub(void* hub) = 0;

    virtual bool rootNode(DevNode* node) = 0;
    virtual bool child(DevNode node, DevNode* first) = 0;
    virtual bool sibling(DevNode node, DevNode* next) = 0;
    virtual bool parent(DevNode node, DevNode* up) = 0;
    virtual bool property(DevNode node, NodeProperty which, std::u16string* text) = 0;
    virtual bool instanceId(DevNode node, std::u16string* id) = 0;
    virtual bool status(DevNode node, std::uint32_t* status, std::uint32_t* problem) = 0;

    // Subkeys and text values of HKEY_LOCAL_MACHINE.
    virtual std::vector<std::u16string> registrySubKeys(const std::u16string& key) = 0;
    virtual bool registryText(const std::u16string& key, const std::u16string& name, std::u16string* text) = 0;
};

// Every USB device on every hub with its functions, mice, keyboards and HID devices left out.
std::vector<UsbHubDevice> scanUsbHubs(UsbHostApi& api);

// The COM number a Ports or Modem node's friendly name gives ("... (COM7)" -> 7), else the number of the
// port of that friendly name under the registry's USB enumeration; 0 when neither tells.
int comPortNumber(UsbHostApi& api, const std::u16string& friendlyName);

// This machine's hubs, device tree and registry (Windows only: UsbHostApiWin.cpp).
std::unique_ptr<UsbHostApi> systemUsbHostApi();

// DeviceDetect over the given system: both fields 0 first, then the card's ports by their friendly names.
int detectCardComPorts(UsbHostApi& api, DetectResult* result);
