/* Byte totals of the dial-up network interface: the counter value, 0 when no dial-up interface exists,
 * -1 when the interface table cannot be read. Safe to call from any thread. */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

/* On Windows the DLL's export names (plain and, on 32-bit, decorated) come from trafficmeter.def. */
#if defined(_WIN32)
#define TRAFFICMETER_API int __stdcall
#define TRAFFICMETER_CALL __stdcall
#else
#define TRAFFICMETER_API __attribute__((visibility("default"))) int
#define TRAFFICMETER_CALL
#endif

TRAFFICMETER_API GetTotleInFlow(void);
TRAFFICMETER_API GetTotleOutFlow(void);

#ifdef __cplusplus
}
#endif
