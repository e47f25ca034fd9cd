#pragma once

#include "contactsync.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// Texts as the address book and the record array hold them: UTF-16.
using SyncText = std::u16string;

// A date and time of day as the address book gives it, in local time.
struct SyncDateTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// A property value as the address book hands it over, with the types an automation variant can carry.
struct SyncVariant {
    enum class Type {
        Empty,
        Null,
        Int16,
        Int32,
        Int64,
        IntMachine,
        UInt16,
        UInt32,
        UInt64,
        UIntMachine,
        Real4,
        Real8,
        Decimal,
        Date,
        String,
        Bool,
        Other
    };
    Type type = Type::Empty;
    std::int64_t integer = 0;     // the integer types (unsigned ones as their bit pattern)
    double real = 0;              // Real4, Real8
    std::uint64_t decimalLow = 0; // Decimal: 96-bit magnitude, low and high part
    std::uint32_t decimalHigh = 0;
    int decimalScale = 0; //   value = magnitude / 10^scale
    bool decimalNegative = false;
    std::optional<SyncDateTime> date; // Date; empty when the value cannot be converted
    std::optional<SyncText> text;     // String; empty for a null string
    bool boolean = false;

    static SyncVariant string(std::optional<SyncText> text);
    static SyncVariant dateTime(std::optional<SyncDateTime> when);
};

// The text a variant gives, by type:
//   empty "EMPTY", null "NULL", integers "%d" of their low 32 bits, 4-byte real "%.4f", 8-byte real "%.8f",
//   decimal its value "%.4f", date "%Y-%m-%d %H:%M:%S" or "Invalid DateTime",
//   string itself (nothing for a null string), boolean "TRUE"/"FALSE", anything else "UN_KNOW".
// Numbers are written with a full stop whatever the process's locale says.
std::optional<SyncText> variantText(const SyncVariant& value);

// An automation date (days since 1899-12-30, the fraction the time of day) as date and time, to the nearest
// second; empty outside the years 100 to 9999, as the system's own conversion refuses those.
std::optional<SyncDateTime> dateFromAutomation(double days);

// The address book's object model, as far as the import walks it: application -> namespace ("MAPI") ->
// default folder (10, contacts) -> items -> contact item -> property by field code. The platform layer
// implements it (vCard files on Linux, Outlook's automation on Windows); tests use a fake. A null object
// means the step failed.
class SyncContactItem
{
public:
    virtual ~SyncContactItem() = default;
    // The property's value; empty when reading it failed, which ends the walk.
    virtual std::optional<SyncVariant> property(int code) const = 0;
};

class SyncItems
{
public:
    enum class Next { Contact, NotContact, Failed };
    virtual ~SyncItems() = default;
    // How many items the walk is expected to meet, 0 when that is not known beforehand: room is made for
    // them, but the walk itself goes on until next() says Failed.
    virtual int count() const = 0;
    // Moves to the next item (the first on the first call). A contact is handed out through `item`, valid
    // until the next call; an item that is not a contact (a distribution list) is skipped; Failed ends the
    // walk.
    virtual Next next(const SyncContactItem** item) = 0;
    // After Failed: SYNC_OK when the walk came to the end of the items, else the SYNC_ERR_ code of the
    // address book failure that ended it, and the records read are not handed out.
    virtual int error() const { return SYNC_OK; }
};

class SyncFolder
{
public:
    virtual ~SyncFolder() = default;
    virtual std::unique_ptr<SyncItems> items() = 0;
};

class SyncNamespace
{
public:
    virtual ~SyncNamespace() = default;
    virtual std::unique_ptr<SyncFolder> defaultFolder(int kind) = 0;
};

class SyncApplication
{
public:
    virtual ~SyncApplication() = default;
    virtual std::unique_ptr<SyncNamespace> getNamespace(const SyncText& type) = 0;
};

// The platform layer: the address book's application object, or null (with the reason in `error`) when
// there is none to read.
std::unique_ptr<SyncApplication> createSyncApplication(int* error);

// Whether the caller asked the read under way to stop (SyncSetCancel on Linux; never on Windows).
bool syncCancelled();

// The field codes the reader accepts; any other leaves its slot empty.
bool isAcceptedFieldCode(int code);

using SyncFieldMap = std::array<int32_t, SYNC_SLOTS>;

// Reads every contact item of the application's default contacts folder into a new array, slot by slot
// while the map's codes are positive. Items that are not contacts are left out, and a failure after the
// folder was reached ends the walk with the records read before it, so the array holds exactly `*count`
// records. Null and 0 when there is nothing to read, and when the items report an error, which then goes
// to `error`.
void syncRead(SyncApplication* application, const SyncFieldMap& map, SyncRecord** records, int32_t* count,
              int* error = nullptr);
void syncRelease(SyncRecord* records, int32_t count);
