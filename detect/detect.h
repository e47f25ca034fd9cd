/* Finds the data card's two serial ports. */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* On Windows the DLL's export names (plain and, on 32-bit, decorated) come from its module-definition file. */
#if defined(_WIN32)
#define DETECT_API int __stdcall
#define DETECT_CALL __stdcall
#else
#define DETECT_API __attribute__((visibility("default"))) int
#define DETECT_CALL
#endif

/* Port numbers: n of COMn on Windows, of ttyUSBn / ttyACMn on Linux; 0 when not found. */
typedef struct DetectResult {
    int32_t modemPort;
    int32_t controlPort;
} DetectResult;

/* Fills `result` (both fields 0 first) and returns 0. */
DETECT_API DeviceDetect(DetectResult* result);

#ifdef __cplusplus
}
#endif
