#pragma once

#include "contactsync.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <memory>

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
    qint64 integer = 0;      // the integer types (unsigned ones as their bit pattern)
    double real = 0;         // Real4, Real8
    quint64 decimalLow = 0;  // Decimal: 96-bit magnitude, low and high part
    quint32 decimalHigh = 0; //
    int decimalScale = 0;    //   value = magnitude / 10^scale
    bool decimalNegative = false;
    QDateTime date; // Date; invalid when the value cannot be converted
    QString text;   // String; a null QString is a null string
    bool boolean = false;

    static SyncVariant string(const QString& text);
    static SyncVariant dateTime(const QDateTime& when);
};

// The text a variant gives, by type:
//   empty "EMPTY", null "NULL", integers "%d" of their low 32 bits, 4-byte real "%.4f", 8-byte real "%.8f",
//   decimal its value "%.4f", date "yyyy-MM-dd HH:mm:ss" in local time or "Invalid DateTime",
//   string itself (a null QString for a null string), boolean "TRUE"/"FALSE", anything else "UN_KNOW".
QString variantText(const SyncVariant& value);

// The address book's object model, as far as the import walks it: application -> namespace ("MAPI") ->
// default folder (10, contacts) -> items -> contact item -> property by field code. The platform layer
// implements it (vCard files on Linux); tests use a fake.
class SyncContactItem
{
public:
    virtual ~SyncContactItem() = default;
    virtual SyncVariant property(int code) const = 0;
};

class SyncItems
{
public:
    virtual ~SyncItems() = default;
    virtual int count() const = 0;
    // The item at a position, or null when it is not a contact (a distribution list).
    virtual const SyncContactItem* contactAt(int index) const = 0;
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
    virtual std::unique_ptr<SyncNamespace> getNamespace(const QString& type) = 0;
};

// The platform layer: the address book's application object, or null (with the reason in `error`) when
// there is none to read.
std::unique_ptr<SyncApplication> createSyncApplication(int* error);

// The field codes the reader accepts; any other leaves its slot empty.
bool isAcceptedFieldCode(int code);

using SyncFieldMap = std::array<int32_t, SYNC_SLOTS>;

// Reads every contact item of the application's default contacts folder into a new array, slot by slot
// while the map's codes are positive. Items that are not contacts are left out, so the array holds exactly
// `*count` records. Null and 0 when there is nothing to read.
void syncRead(SyncApplication* application, const SyncFieldMap& map, SyncRecord** records, int32_t* count);
void syncRelease(SyncRecord* records, int32_t count);
