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
    int32_t word0; /* read: storage index of the message (of its first part when it came in parts) */
    int32_t word1; /* read: number of parts the message came in */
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
    DEV_SET_REPORTS_ON = 0x30005,   /* arg: unused */
    DEV_SET_REPORTS_OFF = 0x30006,  /* arg: unused */
    DEV_SET_NETWORK_ID = 0x30008,   /* arg: int* to the operator ID (MCC+MNC, e.g. 46000) */
    DEV_SET_FREQUENCY = 0x30009,    /* arg: int* to the frequency value */
    DEV_SET_PIN = 0x3000a,          /* arg: const char* "pin", or "a,b" to change or unblock */
    DEV_GET_PIN_STATE = 0x3000b,    /* arg: int*: 1 request off, 2 request on, 3 PUK required */
    DEV_GET_PUK_ATTEMPTS = 0x3000c, /* arg: char** preset to "0"; receives the count as text */
    DEV_GET_PIN_ATTEMPTS = 0x3000e, /* arg: char** preset to "0"; receives the count as text */
    /* arg: int*: 1 when the card can send messages: the SIM asks for no code (+CPIN: READY) and the card
     * is registered, on the home network or roaming (also for SMS only: <stat> 1, 5, 6 or 7), in the
     * circuit domain (+CREG) or the packet domain (+CGREG, +CEREG); a data card on LTE alone sends its
     * messages over the packet domain. 0 otherwise, with DEV_OK: a locked SIM is an answer. */
    DEV_GET_READY_TO_SEND = 0x30011,
    DEV_SET_PIN_REQUEST_OFF = 0x30012, /* arg: const char* PIN */
    DEV_SET_PIN_REQUEST_ON = 0x30013   /* arg: const char* PIN */
};

/* Results: 0 success; positive numbers are the card's own error numbers; negative ones are faults on the
 * way to the card. */
enum {
    DEV_OK = 0,
    DEV_ERR_NO_CARD = -1,             /* no card found, or its port cannot be opened */
    DEV_ERR_PORT_BUSY = -2,           /* another program holds the card's port */
    DEV_ERR_TIMEOUT = -3,             /* the card did not answer in time */
    DEV_ERR_CARD_GONE = -4,           /* the card vanished while a command was under way */
    DEV_ERR_NOT_SUPPORTED = -5,       /* this card has no way to do that */
    DEV_ERR_PERMISSION = -6,          /* the port or the dialler may not be used by this user */
    DEV_ERR_BAD_ARGUMENT = -7,        /* the request itself is malformed */
    DEV_ERR_CARD_ERROR = -8,          /* the card refused the command without giving a number (plain ERROR) */
    DEV_ERR_NO_CARRIER = -9,          /* the call or data link ended or could not be made (NO CARRIER, BUSY, ...) */
    DEV_ERR_NO_DIALLER = -10,         /* this build has no dialler, so no data connection can be made */
    DEV_ERR_TEXT_TOO_LONG = -11,      /* a message text needs more than 255 parts; nothing of it was sent */
    DEV_ERR_BAD_REPLY = -12,          /* the card's answer could not be understood */
    DEV_ERR_PHONE_FAILURE = -13,      /* the card reported a failure of its own (+CME ERROR: 0) */
    DEV_ERR_AUTH_FAILED = -14,        /* the network refused the profile's user name or password */
    DEV_ERR_PPPD_MISSING = -15,       /* pppd is not installed (Debian package "ppp") */
    DEV_ERR_NO_PPP_SUPPORT = -16,     /* the kernel has no PPP support, so no data link can be made */
    DEV_ERR_LINK_FAILED = -17,        /* the call was connected but the data link did not come up */
    DEV_ERR_MODEMMANAGER = -18,       /* ModemManager holds the card and would not let go of it */
    DEV_ERR_USSD_NOT_SUPPORTED = -19, /* the network does not support this USSD request (+CUSD: 4) */
    DEV_ERR_USSD_TIMEOUT = -20,       /* the network did not answer the USSD request in time (+CUSD: 5) */
    DEV_ERR_CANCELLED = -21,          /* the caller abandoned the command (DevCancel) */
    DEV_ERR_PPP_NOT_SET_UP = -22,     /* not root, and pppd's peers file for this program is not installed */
    DEV_ERR_NOT_ON_MODEMMANAGER = -23, /* the card is used through ModemManager, which does not offer that */
    DEV_ERR_NETWORKMANAGER = -24,     /* NetworkManager is not running, so ModemManager's card cannot connect */
    DEV_ERR_NM_NO_DEVICE = -25        /* NetworkManager does not manage the card ModemManager found */
};

/* The card's own error numbers. "+CME ERROR: n" (3GPP TS 27.007) is returned as n itself (n >= 1);
 * "+CMS ERROR: n" of the message commands (TS 27.005) as DEV_CMS_ERROR_BASE + n, so the two never collide.
 * Numbers without a name here are passed on just the same. */
enum {
    DEV_CME_NOT_ALLOWED = 3,
    DEV_CME_NOT_SUPPORTED = 4,
    DEV_CME_PH_SIM_PIN_REQUIRED = 5,
    DEV_CME_SIM_NOT_INSERTED = 10,
    DEV_CME_SIM_PIN_REQUIRED = 11,
    DEV_CME_SIM_PUK_REQUIRED = 12,
    DEV_CME_SIM_FAILURE = 13,
    DEV_CME_SIM_BUSY = 14,
    DEV_CME_SIM_WRONG = 15,
    DEV_CME_INCORRECT_PASSWORD = 16,
    DEV_CME_SIM_PIN2_REQUIRED = 17,
    DEV_CME_SIM_PUK2_REQUIRED = 18,
    DEV_CME_MEMORY_FULL = 20,
    DEV_CME_INVALID_INDEX = 21,
    DEV_CME_NOT_FOUND = 22,
    DEV_CME_TEXT_TOO_LONG = 24,
    DEV_CME_INVALID_CHARACTERS = 25,
    DEV_CME_DIAL_STRING_TOO_LONG = 26,
    DEV_CME_NO_NETWORK = 30,
    DEV_CME_NETWORK_TIMEOUT = 31,
    DEV_CME_EMERGENCY_ONLY = 32,
    DEV_CME_NETWORK_PIN_REQUIRED = 40,
    DEV_CME_UNKNOWN = 100,
    DEV_CME_SERVICE_OPTION_NOT_SUPPORTED = 132,

    DEV_CMS_ERROR_BASE = 1000,
    DEV_CMS_UNASSIGNED_NUMBER = 1001,
    DEV_CMS_CALL_BARRED = 1010,
    DEV_CMS_TRANSFER_REJECTED = 1021,
    DEV_CMS_DESTINATION_OUT_OF_SERVICE = 1027,
    DEV_CMS_NETWORK_OUT_OF_ORDER = 1038,
    DEV_CMS_TEMPORARY_FAILURE = 1041,
    DEV_CMS_CONGESTION = 1042,
    DEV_CMS_NOT_SUBSCRIBED = 1050,
    DEV_CMS_ME_FAILURE = 1300,
    DEV_CMS_NOT_ALLOWED = 1302,
    DEV_CMS_NOT_SUPPORTED = 1303,
    DEV_CMS_INVALID_PDU_PARAMETER = 1304,
    DEV_CMS_SIM_NOT_INSERTED = 1310,
    DEV_CMS_SIM_PIN_REQUIRED = 1311,
    DEV_CMS_SIM_FAILURE = 1313,
    DEV_CMS_SIM_BUSY = 1314,
    DEV_CMS_SIM_PUK_REQUIRED = 1316,
    DEV_CMS_MEMORY_FAILURE = 1320,
    DEV_CMS_INVALID_MEMORY_INDEX = 1321,
    DEV_CMS_MEMORY_FULL = 1322,
    DEV_CMS_SMSC_UNKNOWN = 1330,
    DEV_CMS_NO_NETWORK = 1331,
    DEV_CMS_NETWORK_TIMEOUT = 1332,
    DEV_CMS_UNKNOWN = 1500
};

/* ---- Extensions beyond the commands above. ---- */

/* The card's identity (DEV_READ_IDENTITY). The texts belong to the library and stay valid until the next
 * identity read; a text the card did not give is empty. */
typedef struct DevIdentityRecord {
    const DevChar* manufacturer; /* +CGMI */
    const DevChar* model;        /* +CGMM */
    const DevChar* revision;     /* +CGMR */
    const DevChar* imei;         /* +CGSN */
    const DevChar* imsi;         /* +CIMI; empty while the SIM is locked */
} DevIdentityRecord;

/* Signal quality (DEV_READ_SIGNAL), from +CSQ. */
typedef struct DevSignalRecord {
    int32_t rssi; /* 0..31, 99 unknown */
    int32_t ber;  /* 0..7, 99 unknown */
    int32_t dbm;  /* -113..-51, 0 when unknown */
} DevSignalRecord;

/* Registration and operator (DEV_READ_REGISTRATION), from +CREG?, +CGREG?, +CEREG? and +COPS?. */
typedef struct DevRegistrationRecord {
    int32_t circuitState;        /* 0 not registered, 1 home, 2 searching, 3 denied, 4 unknown, 5 roaming, ... */
    int32_t packetState;         /* the same for the packet domain (+CGREG, or +CEREG on LTE); -1 unknown */
    int32_t lac;                 /* location area code, -1 unknown */
    int32_t cellId;              /* cell ID, -1 unknown */
    int32_t selectionMode;       /* 0 automatic, 1 manual, 2 deregistered, 4 manual then automatic */
    int32_t accessTechnology;    /* 0 GSM, 2 UTRAN, 3 EGPRS, 4-6 HSPA, 7 E-UTRAN, ...; -1 unknown */
    const DevChar* operatorName; /* as the card names it; valid until the next registration read */
} DevRegistrationRecord;

/* One network of a scan (DEV_READ_NETWORK_SCAN). */
typedef struct DevOperatorRecord {
    int32_t state; /* 0 unknown, 1 available, 2 current, 3 forbidden */
    const DevChar* longName;
    const DevChar* shortName;
    const DevChar* numeric;   /* MCC and MNC, e.g. "46000" */
    int32_t accessTechnology; /* -1 when the card does not say */
} DevOperatorRecord;

/* An entry of the SIM phone book (DEV_READ_SIM_PHONEBOOK, DEV_WRITE_SIM_ENTRY). */
typedef struct DevPhonebookRecord {
    int32_t position; /* 1-based; 0 on writing = the first free position */
    const DevChar* number;
    const DevChar* name;
} DevPhonebookRecord;

/* The SIM phone book's size and text limits (DEV_READ_SIM_PHONEBOOK_INFO), from +CPBR=?. */
typedef struct DevPhonebookInfoRecord {
    int32_t first;        /* lowest position */
    int32_t last;         /* highest position */
    int32_t numberLength; /* longest number the SIM keeps, -1 when the card does not say */
    int32_t nameLength;   /* longest name, in characters, -1 when the card does not say */
} DevPhonebookInfoRecord;

/* A USSD request and the network's answer (DEV_WRITE_USSD). */
typedef struct DevUssdRecord {
    const DevChar* request; /* in: e.g. "*100#" */
    const DevChar* reply;   /* out: the decoded answer, the library's text, valid until the next USSD */
    int32_t status;         /* out: 0 done, 1 the network asks for a further answer, 2 ended by the network */
} DevUssdRecord;

/* What the card announced since the last notification read (DEV_READ_NOTIFICATIONS). */
typedef struct DevNotificationRecord {
    int32_t newMessages;         /* +CMTI / +CMT since the last read */
    int32_t statusReports;       /* +CDS / +CDSI since the last read */
    int32_t lastReportReference; /* message reference of the last status report, -1 none */
    int32_t lastReportStatus;    /* its TP-ST: below 32 delivered, 32..63 still trying, 64 and above failed */
} DevNotificationRecord;

/* Whether the card answers and what its SIM waits for (DEV_READ_CARD_STATE). */
typedef struct DevCardStateRecord {
    int32_t sim;                  /* DEV_SIM_READY, DEV_SIM_PIN, DEV_SIM_PUK, DEV_SIM_ABSENT or DEV_SIM_OTHER */
    int32_t reportedRssi;         /* the last signal (0..31) the card reported on its own since the previous
                                   * read, 99 when it reported none */
    int32_t registrationReported; /* 1 when the card reported a registration change since the previous read */
} DevCardStateRecord;

enum { DEV_SIM_READY = 0, DEV_SIM_PIN = 1, DEV_SIM_PUK = 2, DEV_SIM_ABSENT = 3, DEV_SIM_OTHER = 4 };

/* Further CMDRead commands. Arrays and texts belong to the library and stay valid until the same command
 * runs again. */
enum {
    DEV_READ_IDENTITY = 0x100,       /* a: DevIdentityRecord*, b: 0 */
    DEV_READ_SIGNAL = 0x101,         /* a: DevSignalRecord*, b: 0 */
    DEV_READ_REGISTRATION = 0x102,   /* a: DevRegistrationRecord*, b: 0 */
    DEV_READ_NETWORK_SCAN = 0x103,   /* a: DevOperatorRecord** receiving the array, b: int* its length; slow */
    DEV_READ_SIM_PHONEBOOK = 0x104,  /* a: DevPhonebookRecord** receiving the array, b: int* its length */
    DEV_READ_SERVICE_CENTRE = 0x105, /* a: const DevChar** receiving the number, b: 0 */
    DEV_READ_NOTIFICATIONS = 0x106,  /* a: DevNotificationRecord*, b: 0; the counts start again from 0 */
    /* a: DevCardStateRecord*, b: 0. The one test of whether a card is there: DEV_OK once the card answered
     * on the control port that the port rule (DevSetPortDiscovery) names; DEV_ERR_NO_CARD when no port
     * names a card or it cannot be opened; DEV_ERR_TIMEOUT (or another fault) when the port is there but
     * the card does not answer. */
    DEV_READ_CARD_STATE = 0x107,
    DEV_READ_SIM_PHONEBOOK_INFO = 0x108, /* a: DevPhonebookInfoRecord*, b: 0 */
    /* a: const int32_t** receiving an array, b: int* its length: for each message of the last
     * DEV_WRITE_SEND_MESSAGES, in order, the message reference (TP-MR, 0..255) the card gave its last part
     * (+CMGS: <mr>), which a status report names; -1 for a message not sent. */
    DEV_READ_SENT_REFERENCES = 0x109,
    /* a: const DevChar** receiving the registered network's MCC and MNC ("26201"), valid until the next
     * registration read; b: 0. DEV_CME_NO_NETWORK while the card is on no network. */
    DEV_READ_NETWORK_NUMERIC = 0x10a,
    /* a: DevMessageRecord** receiving an array, b: int* its length: the messages the card announced
     * (+CMTI) since the last read, each read by its index (+CMGR), as DEV_READ_MESSAGES gives them; a long
     * message is given once all its parts came. The records can be deleted with DEV_WRITE_DELETE_MESSAGE. */
    DEV_READ_ANNOUNCED_MESSAGES = 0x10b
};

/* Further CMDWrite commands. */
enum {
    DEV_WRITE_SIM_ENTRY = 0x200,      /* a: const DevPhonebookRecord*, b: 0 */
    DEV_WRITE_DELETE_MESSAGE = 0x201, /* a: a record of the last DEV_READ_MESSAGES array, b: 0; every part goes */
    DEV_WRITE_SERVICE_CENTRE = 0x202, /* a: const DevChar* number ("+" and digits), b: 0 */
    DEV_WRITE_USSD = 0x203,           /* a: DevUssdRecord*, b: 0 */
    /* a: const DevMessageRecord* (number, text, time "yyyy-MM-dd hh:mm:ss", status 1 read, 2 unread, 3 sent,
     * 4 unsent), b: 0. The message goes into the card's storage (+CMGW): a received one as the network
     * delivered it, a sent or unsent one as a submit. A long text takes one place per part; when the storage
     * fills midway, the parts already written are deleted again, so the card never holds half a message. */
    DEV_WRITE_STORE_MESSAGE = 0x204
};

/* Further CMDSystemSetting commands. */
enum {
    DEV_SET_NETWORK_AUTO = 0x30100, /* arg: unused; automatic network selection (+COPS=0) */
    DEV_SET_VALIDITY = 0x30101,     /* arg: int*: relative validity period 0..255 for later messages, -1 none */
    DEV_GET_LINK_UP = 0x30102,      /* arg: int*: 1 while the data link stands, else 0; needs no card */
    /* arg: int*: the relative validity period the next messages carry (-1 none). PDU mode keeps no
     * validity on the card: each SUBMIT carries its own, and this is the one the library puts in. */
    DEV_GET_VALIDITY = 0x30103
};

/* Where the card's ports are when AppSetting.ini names none: the device detection fills the two buffers
 * with zero-terminated device paths (or "tcp:HOST:PORT") and answers 0, or non-zero when no card is found. */
typedef int(DEVCOMMAND_CALL* DevPortDiscovery)(char* controlPort, int controlSize, char* modemPort, int modemSize);

/* What the card announced on its own (bits of the handler's `what`). */
enum {
    DEV_ANNOUNCED_MESSAGE = 1,      /* +CMTI / +CMT: a message arrived */
    DEV_ANNOUNCED_REPORT = 2,       /* +CDS / +CDSI: a status report arrived */
    DEV_ANNOUNCED_REGISTRATION = 4, /* +CREG / +CGREG / +CEREG and vendor forms */
    DEV_ANNOUNCED_SIGNAL = 8,       /* ^RSSI, +CIEV and vendor forms */
    DEV_ANNOUNCED_SIM = 16,         /* the SIM's state changed (^SIMST and vendor forms) */
    DEV_ANNOUNCED_GONE = 32,        /* the control port went away */
    DEV_ANNOUNCED_LINK_DOWN = 64    /* the data link went down without a hang-up (pppd ended) */
};
typedef void(DEVCOMMAND_CALL* DevAnnouncementHandler)(void* context, int what);

/* Installs the handler called when the card announces something: from a thread of the library that sleeps
 * until the card's control port has bytes, or right after a command that received the announcement. The
 * handler must return quickly and call no entry point itself. Null removes it. */
DEVCOMMAND_EXPORT void DEVCOMMAND_CALL DevSetAnnouncementHandler(DevAnnouncementHandler handler, void* context);

/* Installs the port discovery used at the next first use of the card; null removes it. */
DEVCOMMAND_EXPORT void DEVCOMMAND_CALL DevSetPortDiscovery(DevPortDiscovery discovery);

/* Closes the card's ports and forgets them (a card was plugged in or pulled out); the next command looks for
 * the card anew. */
DEVCOMMAND_EXPORT void DEVCOMMAND_CALL DevReleaseCard(void);

/* Abandons the card work under way; callable from any thread while another thread waits in a command. A
 * dial in progress ends its pppd (which hangs the modem up) and answers DEV_ERR_CANCELLED; a dial that has
 * not reached pppd yet stops before it. A long AT command under way (network scan, registration, USSD) is
 * aborted on the card and answers DEV_ERR_CANCELLED; a command that starts afterwards runs as usual. With `endLink`
 * non-zero a standing data link is ended too (the program is closing and cannot wait for its card thread). The next
 * dial starts afresh. */
DEVCOMMAND_EXPORT void DEVCOMMAND_CALL DevCancel(int endLink);

DEVCOMMAND_EXPORT int DEVCOMMAND_CALL CMDRead(int cmd, void* a, void* b);
DEVCOMMAND_EXPORT int DEVCOMMAND_CALL CMDWrite(int cmd, void* a, int b);
DEVCOMMAND_EXPORT int DEVCOMMAND_CALL CMDSystemSetting(int cmd, void* arg);

#ifdef __cplusplus
}
#endif
