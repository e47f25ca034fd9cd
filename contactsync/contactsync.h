/* The address-book import library: reads the contacts of the user's address book into an array of records
 * the phone book inserts.
 *
 *   SyncResMap        sets the field map: which field code is read into each of the six slots
 *   SyncFromOutlook   reads every contact of the default contacts folder into a new record array
 *   SyncRelease       frees an array SyncFromOutlook returned, with its texts
 *   SyncTOOutlook     writing into the address book is not offered
 *
 * On Linux the address book is a vCard file, or a folder of .vcf files, named with SyncSetSource; on Windows
 * it is Outlook's default contacts folder, read through Outlook's COM automation. */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* On Windows the DLL's export names (plain and, on 32-bit, decorated) come from its module-definition file. */
#if defined(_WIN32)
#define CONTACTSYNC_CALL __stdcall
#define CONTACTSYNC_EXPORT
#else
#define CONTACTSYNC_CALL
#define CONTACTSYNC_EXPORT __attribute__((visibility("default")))
#endif

typedef uint16_t SyncChar; /* one UTF-16 code unit */

/* One slot: a zero-terminated UTF-16 text and the field code it was read with; null and 0 when empty. */
typedef struct SyncSlot {
    SyncChar* text;
    int32_t code;
} SyncSlot;

/* One contact: six slots in the order of the field map. */
typedef struct SyncRecord {
    SyncSlot slot[6];
} SyncRecord;

enum { SYNC_SLOTS = 6, SYNC_CONTACTS_FOLDER = 10 };

/* Field codes the program asks for. */
enum {
    SYNC_FIELD_FULL_NAME = 5,
    SYNC_FIELD_HOME_PHONE = 102,
    SYNC_FIELD_MOBILE = 104,
    SYNC_FIELD_BUSINESS_PHONE = 116,
    SYNC_FIELD_EMAIL = 1000,
    SYNC_FIELD_NOTE = 4086
};

/* Why the last SyncFromOutlook read nothing (SyncLastError). */
enum {
    SYNC_OK = 0,
    SYNC_ERR_NO_SOURCE = 1,      /* no address book was named, or there is none */
    SYNC_ERR_SOURCE_MISSING = 2, /* the named file or folder does not exist */
    SYNC_ERR_UNREADABLE = 3,     /* it exists but cannot be read */
    SYNC_ERR_TOO_LARGE = 4,      /* a file is larger than the reader accepts */
    SYNC_ERR_NOT_VCARD = 5,      /* nothing in it is a vCard */
    SYNC_ERR_NOT_SUPPORTED = 6,  /* the operation is not offered */
    SYNC_ERR_CANCELLED = 7       /* the caller's cancel flag stopped the read (SyncSetCancel) */
};

/* map: six pairs; the second integer of pair i is the field code for slot i, the first is not used. */
CONTACTSYNC_EXPORT int CONTACTSYNC_CALL SyncResMap(const int32_t (*map)[2]);
/* Stores a new array (or null) through records and its length (or 0) through count; answers 0. */
CONTACTSYNC_EXPORT int CONTACTSYNC_CALL SyncFromOutlook(SyncRecord** records, int32_t* count);
/* Answers SYNC_ERR_NOT_SUPPORTED; nothing is written. */
CONTACTSYNC_EXPORT int CONTACTSYNC_CALL SyncTOOutlook(void* records, void* count);
CONTACTSYNC_EXPORT void CONTACTSYNC_CALL SyncRelease(SyncRecord* records, int32_t count);

#if !defined(_WIN32) || defined(CONTACTSYNC_VCARD_SOURCE)
/* The address book to read: a .vcf file or a folder of them (UTF-16, zero-terminated); null forgets it. */
CONTACTSYNC_EXPORT void CONTACTSYNC_CALL SyncSetSource(const SyncChar* path);
/* A flag of the caller that stops a read under way: while *flag is non-zero (written atomically by any
 * thread) SyncFromOutlook stops within a few milliseconds, hands back nothing and SyncLastError answers
 * SYNC_ERR_CANCELLED. Null forgets the flag; the flag must live until then. */
CONTACTSYNC_EXPORT void CONTACTSYNC_CALL SyncSetCancel(const int32_t* flag);
#endif
/* SYNC_OK, or why the last SyncFromOutlook found no address book (on Windows SYNC_ERR_NO_SOURCE: Outlook
 * could not be started). */
CONTACTSYNC_EXPORT int CONTACTSYNC_CALL SyncLastError(void);

#ifdef __cplusplus
}
#endif
