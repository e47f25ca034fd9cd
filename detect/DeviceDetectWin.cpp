// The export of the plain Windows library (windows/CMakeLists.txt): the walk over this machine. The program's
// build has its own DeviceDetect over the same walk (DetectedPorts.cpp with UsbPlatformWin.cpp).
#include "UsbHubWalk.h"

int DETECT_CALL DeviceDetect(DetectResult* result)
{
    const std::unique_ptr<UsbHostApi> api = systemUsbHostApi();
    return detectCardComPorts(*api, result);
}
