/* The card command interface: three entry points, each answering 0 on success.
 *
 * Records are arrays of 32-bit words in the order given below; texts are pointers to zero-terminated
 * UTF-16. On a 32-bit build each record has exactly that word layout; on 64-bit builds the pointer
 * fields are wider, which is fine because the program and the library are built together. */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#define DEVCOMMAND_CALL __stdcall
#define DEVCOMMAND_EXPORT __declspec(dllexport)
#else
#define DEVCOMMAND_CALL
#define DEVCOMMAND_EXPORT __attribute__((visibility("default")))
#endif

typedef uint16_t DevChar; /* one UTF-16 code unit */

/* A short message (12 words). */
typedef struct DevMessageRecord {
    int32_t word0;
    int32_t word1;
    int32_t word2;
    int32_t status; /* word 3: 1 read, 2 unread, 3 sent, 4 unsent */
    int32_t word4;
    const DevChar* number; /* word 5: the other party's number */
    int32_t word6;
    const DevChar* text; /* word 7: the message text */
    const DevChar* time; /* word 8: "yyyy-MM-dd hh:mm:ss" */
    int32_t word9;
    int32_t kind;     /* word 10: 8 when handed over for sending */
    int32_t sendFlag; /* word 11: the send item's integer */
} DevMessageRecord;

/* A connect or hang-up request (7 words), zeroed before use. */
typedef struct DevDialRecord {
    int32_t operation; /* word 0: DEV_DIAL_CONNECT or DEV_DIAL_HANGUP */
    int32_t word1;
    const DevChar* entry;  /* word 2: the dial-up entry name, "MyKelmora" */
    const DevChar* number; /* word 3: the number to dial, "*99#" */
    int32_t word4;
    int32_t word5;
    int32_t word6;
} DevDialRecord;

/* An entry of the SIM's own phone book (2 words). */
typedef struct DevSimEntryRecord {
    int32_t kind;     /* word 0: DEV_SIM_ENTRY_KIND */
    int32_t position; /* word 1: 1-based position on the SIM */
} DevSimEntryRecord;

enum { DEV_DIAL_CONNECT = 0, DEV_DIAL_HANGUP = 1, DEV_SIM_ENTRY_KIND = 32, DEV_SEND_KIND = 8 };

/* CMDRead commands. */
enum {
    /* a: DevMessageRecord** receiving the library's own array, b: int* receiving its length.
     * The array belongs to the library and stays valid until the next read. */
    DEV_READ_MESSAGES = 3
};

/* CMDWrite commands. */
enum {
    DEV_WRITE_DELETE_SIM_ENTRY = 2, /* a: DevSimEntryRecord*, b: 0 */
    DEV_WRITE_SEND_MESSAGES = 3,    /* a: DevMessageRecord array, b: its length; 0 when every part was accepted */
    DEV_WRITE_DIAL = 23             /* a: DevDialRecord*, b: 0; returns when connected or hung up */
};

/* CMDSystemSetting commands. */
enum {
    DEV_SET_REPORTS_ON = 0x30005,      /* arg: unused */
    DEV_SET_REPORTS_OFF = 0x30006,     /* arg: unused */
    DEV_SET_NETWORK_ID = 0x30008,      /* arg: int* to the operator ID (MCC+MNC, e.g. 46000) */
    DEV_SET_FREQUENCY = 0x30009,       /* arg: int* to the frequency value */
    DEV_SET_PIN = 0x3000a,             /* arg: const char* "pin", or "a,b" to change or unblock */
    DEV_GET_PIN_STATE = 0x3000b,       /* arg: int*: 1 request off, 2 request on, 3 PUK required */
    DEV_GET_PUK_ATTEMPTS = 0x3000c,    /* arg: char** preset to "0"; receives the count as text */
    DEV_GET_PIN_ATTEMPTS = 0x3000e,    /* arg: char** preset to "0"; receives the count as text */
    DEV_GET_READY_TO_SEND = 0x30011,   /* arg: int*: 1 when the card can send messages */
    DEV_SET_PIN_REQUEST_OFF = 0x30012, /* arg: const char* PIN */
    DEV_SET_PIN_REQUEST_ON = 0x30013   /* arg: const char* PIN */
};

/* Results: 0 success; positive numbers are the card's own error numbers; negative ones are faults on the
 * way to the card. */
enum {
    DEV_OK = 0,
    DEV_ERR_NO_CARD = -1,       /* no card found, or its port cannot be opened */
    DEV_ERR_PORT_BUSY = -2,     /* another program holds the card's port */
    DEV_ERR_TIMEOUT = -3,       /* the card did not answer in time */
    DEV_ERR_CARD_GONE = -4,     /* the card vanished while a command was under way */
    DEV_ERR_NOT_SUPPORTED = -5, /* this card has no way to do that */
    DEV_ERR_PERMISSION = -6,    /* the port or the dialler may not be used by this user */
    DEV_ERR_BAD_ARGUMENT = -7   /* the request itself is malformed */
};

DEVCOMMAND_EXPORT int DEVCOMMAND_CALL CMDRead(int cmd, void* a, void* b);
DEVCOMMAND_EXPORT int DEVCOMMAND_CALL CMDWrite(int cmd, void* a, int b);
DEVCOMMAND_EXPORT int DEVCOMMAND_CALL CMDSystemSetting(int cmd, void* arg);

#ifdef __cplusplus
}
#endif
