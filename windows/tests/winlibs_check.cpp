// Loads the three libraries from its own folder, looks every export up by name, and calls them as a program
// on a machine without a card, a dial-up link or Outlook does. Prints one line per check; exit status 0 when
// all hold.
#include "contactsync.h"
#include "detect.h"
#include "trafficmeter.h"

#include <windows.h>

#include <cstdio>

namespace {

int g_failures = 0;

void check(bool ok, const char* what)
{
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
    if (!ok)
        ++g_failures;
}

void exportsOf(HMODULE module, const char* const* names)
{
    for (; *names; ++names) {
        char line[160];
        std::snprintf(line, sizeof line, "export %s", *names);
        check(module && GetProcAddress(module, *names), line);
    }
}

// The function a DLL exports under `name`, as the type of the declaration `T` in the library's header.
template <typename T> T* function(HMODULE module, const char* name, T*)
{
    return module ? reinterpret_cast<T*>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

} // namespace

int main()
{
    const HMODULE traffic = LoadLibraryW(L"trafficmeter.dll");
    const HMODULE detect = LoadLibraryW(L"detect.dll");
    const HMODULE sync = LoadLibraryW(L"contactsync.dll");
    check(traffic && detect && sync, "the three libraries load");
    const auto in = function(traffic, "GetTotleInFlow", &GetTotleInFlow);
    const auto out = function(traffic, "GetTotleOutFlow", &GetTotleOutFlow);
    const auto deviceDetect = function(detect, "DeviceDetect", &DeviceDetect);
    const auto resMap = function(sync, "SyncResMap", &SyncResMap);
    const auto fromOutlook = function(sync, "SyncFromOutlook", &SyncFromOutlook);
    if (!in || !out || !deviceDetect || !resMap || !fromOutlook) {
        check(false, "the functions are exported under their plain names");
        return 1;
    }

    std::printf("trafficmeter: in %d, out %d\n", in(), out());
    check(in() == 0 && out() == 0, "no dial-up interface: both counters 0");

    DetectResult ports{-1, -1};
    check(deviceDetect(&ports) == 0 && ports.modemPort == 0 && ports.controlPort == 0, "no card: ports 0 and 0");

    const int32_t map[6][2] = {{0, 5}, {0, 104}, {0, 116}, {0, 102}, {0, 1000}, {0, 4086}};
    resMap(map);
    SyncRecord* records = reinterpret_cast<SyncRecord*>(&ports);
    int32_t count = -1;
    check(fromOutlook(&records, &count) == 0 && count == 0 && records == nullptr,
          "no Outlook: count 0 and a null array");

#if defined(_WIN64)
    const char* const trafficNames[] = {"GetTotleInFlow", "GetTotleOutFlow", nullptr};
    const char* const detectNames[] = {"DeviceDetect", nullptr};
    const char* const syncNames[] = {"SyncResMap", "SyncFromOutlook", "SyncTOOutlook", "SyncRelease", nullptr};
#else
    const char* const trafficNames[] = {"GetTotleInFlow", "_GetTotleInFlow@0", "GetTotleOutFlow", "_GetTotleOutFlow@0",
                                        nullptr};
    const char* const detectNames[] = {"DeviceDetect", "_DeviceDetect@4", nullptr};
    const char* const syncNames[] = {
        "SyncResMap",       "_SyncResMap@4", "SyncFromOutlook", "_SyncFromOutlook@8", "SyncTOOutlook",
        "_SyncTOOutlook@8", nullptr};
#endif
    exportsOf(traffic, trafficNames);
    exportsOf(detect, detectNames);
    exportsOf(sync, syncNames);
    return g_failures == 0 ? 0 : 1;
}
