/*
 * Turns address book values into text and walks the contacts folder into a heap array of records.
 * syncRead follows application, namespace, folder and items; readItems hands each contact to
 * fillRecord, which stores the value of each mapped field as text from variantText. Each slot's
 * text is a new[] copy owned by its record and freed by clearRecord. The array given out must come
 * back to syncRelease, which frees the texts and then the array; dateFromAutomation and
 * civilFromDays supply the dates variantText prints.
 */
#include "SyncCore.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

SyncVariant SyncVariant::string(std::optional<SyncText> text)
{
    SyncVariant v;
    v.type = Type::String;
    v.text = std::move(text);
    return v;
}

SyncVariant SyncVariant::dateTime(std::optional<SyncDateTime> when)
{
    SyncVariant v;
    v.type = Type::Date;
    v.date = when;
    return v;
}

namespace {

SyncText ascii(const char* text)
{
    return SyncText(text, text + std::strlen(text));
}

// printf's "%.Nf" in the C locale.
SyncText fixed(double value, int decimals)
{
    // Room for the widest double in fixed notation, about 309 integer digits, plus sign, point and
    // the at most 8 decimals used here.
    char buffer[400];
    // to_chars ignores the locale, which keeps the full stop the header promises.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    *result.ptr = '\0';
    return ascii(buffer);
}

SyncText decimalText(const SyncVariant& v)
{
    // The constant is 2^64, so high word times it plus the low word gives the 96-bit magnitude.
    long double magnitude =
        static_cast<long double>(v.decimalHigh) * 18446744073709551616.0L + static_cast<long double>(v.decimalLow);
    // Scale 2 and magnitude 12345 give 123.45, written as 123.4500.
    magnitude /= std::pow(10.0L, static_cast<long double>(v.decimalScale));
    return fixed(static_cast<double>(v.decimalNegative ? -magnitude : magnitude), 4);
}

// "%d" of the low 32 bits, as a 32-bit printf sees any integer handed to it.
SyncText low32(std::int64_t value)
{
    // The low 32 bits are reinterpreted as signed: 4294967295 prints as -1, and 2^32 + 5 prints as
    // 5.
    const auto bits = static_cast<std::uint32_t>(static_cast<std::uint64_t>(value));
    std::int32_t low;
    std::memcpy(&low, &bits, sizeof low);
    return ascii(std::to_string(low).c_str());
}

SyncText dateText(const SyncDateTime& d)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day, d.hour, d.minute,
                  d.second);
    return ascii(buffer);
}

} // namespace

std::optional<SyncText> variantText(const SyncVariant& value)
{
    using T = SyncVariant::Type;
    switch (value.type) {
    case T::Empty:
        return ascii("EMPTY");
    case T::Null:
        return ascii("NULL");
    case T::Int16:
    case T::Int32:
    case T::Int64:
    case T::IntMachine:
    case T::UInt16:
    case T::UInt32:
    case T::UInt64:
    case T::UIntMachine:
        return low32(value.integer);
    case T::Real4:
        // Narrowed to float first, so a Real4 prints only the precision it carried.
        return fixed(static_cast<double>(static_cast<float>(value.real)), 4);
    case T::Real8:
        return fixed(value.real, 8);
    case T::Decimal:
        return decimalText(value);
    case T::Date:
        return value.date ? dateText(*value.date) : ascii("Invalid DateTime");
    case T::String:
        // A null string stays empty, and fillRecord then leaves its slot unset.
        return value.text;
    case T::Bool:
        return ascii(value.boolean ? "TRUE" : "FALSE");
    case T::Other:
        break;
    }
    // Other leaves the switch and lands on this fallback text.
    return ascii("UN_KNOW");
}

namespace {

// Proleptic Gregorian date of a day number counted from 1970-01-01 (H. Hinnant's civil_from_days).
void civilFromDays(long long z, SyncDateTime& d)
{
    z += 719468;
    // Subtracting 146096 first makes the division floor for negative day numbers, so each 400-year
    // era starts on a multiple of 146097.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    d.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    d.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    d.year = static_cast<int>(yoe + era * 400 + (d.month <= 2 ? 1 : 0));
}

// Day 0 of automation dates, 1899-12-30, counted from 1970-01-01.
constexpr long long kAutomationEpoch = -25569;
// 0100-01-01 and the day after 9999-12-31 as automation dates.
constexpr double kFirstDay = -657434.0;
constexpr double kPastLastDay = 2958466.0;

} // namespace

std::optional<SyncDateTime> dateFromAutomation(double days)
{
    // Written negated, so a NaN, which fails both comparisons, is refused as well.
    if (!(days >= kFirstDay && days < kPastLastDay))
        return std::nullopt;
    // Before day 0 the whole part counts days back, but the fraction still runs forward through the day.
    const double whole = std::trunc(days);
    // For -1.25 the whole part is -1 and the fraction 0.25, giving 06:00:00 on day -1.
    long long seconds = std::llround(std::fabs(days - whole) * 86400.0);
    long long dayNumber = static_cast<long long>(whole);
    // Rounding can reach a whole day: 0.999999999 rounds to 86400 seconds, which becomes 00:00:00
    // of the next day.
    if (seconds >= 86400) {
        seconds -= 86400;
        ++dayNumber;
    }
    SyncDateTime d;
    civilFromDays(dayNumber + kAutomationEpoch, d);
    // Rounding up the last instant of year 9999 lands in year 10000, which is refused like the
    // other out-of-range values.
    if (d.year > 9999)
        return std::nullopt;
    d.hour = static_cast<int>(seconds / 3600);
    d.minute = static_cast<int>(seconds / 60 % 60);
    d.second = static_cast<int>(seconds % 60);
    return d;
}

bool isAcceptedFieldCode(int code)
{
    // Together with the ranges below, these are the same codes kFields lists in
    // OutlookAutomation.cpp.
    static const int single[] = {1,    2,    3,    5,    100,  101,  102,  103,  104,  106,  108,  135,  1000,
                                 1001, 1002, 1500, 2002, 2004, 2005, 2006, 2008, 2010, 2012, 2013, 2014, 2016,
                                 2032, 2034, 2035, 2036, 2038, 4008, 4009, 4015, 4024, 4032, 4035, 4086};
    for (const int c : single) {
        if (c == code)
            return true;
    }
    return (code >= 111 && code <= 121) || (code >= 4001 && code <= 4005) || (code >= 4017 && code <= 4021);
}

namespace {

SyncChar* copyText(const SyncText& text)
{
    // One extra character holds the terminating 0; the record owns the copy until clearRecord
    // deletes it.
    auto* copy = new SyncChar[text.size() + 1];
    std::memcpy(copy, text.data(), text.size() * sizeof(SyncChar));
    copy[text.size()] = 0;
    return copy;
}

void clearRecord(SyncRecord& record)
{
    for (SyncSlot& slot : record.slot) {
        delete[] slot.text;
        // Resetting to null makes a repeated clearRecord delete nothing.
        slot = SyncSlot{nullptr, 0};
    }
}

// The walk over the slots stops at the first code that is not positive. False when a property could not be
// read; the record is then left empty.
bool fillRecord(const SyncContactItem& item, const SyncFieldMap& map, SyncRecord& record)
{
    // Slot i always takes code map[i], so a skipped code leaves a gap instead of moving later
    // values forward.
    for (std::size_t i = 0; i < SYNC_SLOTS && map[i] > 0; ++i) {
        const int code = map[i];
        if (!isAcceptedFieldCode(code))
            continue;
        // Only a failed read stops the record; an empty or null value still yields text or an
        // empty slot.
        const std::optional<SyncVariant> value = item.property(code);
        if (!value) {
            clearRecord(record);
            return false;
        }
        // A string (nearly every field) is copied once, into the record, not first into a text of its own.
        const bool isString = value->type == SyncVariant::Type::String;
        const std::optional<SyncText> converted = isString ? std::nullopt : variantText(*value);
        // A string is read through a reference to the variant's own text, which avoids an extra
        // copy; other types use the converted text.
        const std::optional<SyncText>& text = isString ? value->text : converted;
        // A null string leaves the slot as null text with code 0.
        if (!text)
            continue;
        record.slot[i].text = copyText(*text);
        record.slot[i].code = code;
    }
    return true;
}

// Records are grown in a vector and handed out as an array of exactly their number.
std::vector<SyncRecord> readItems(SyncItems& items, int expected, const SyncFieldMap& map)
{
    std::vector<SyncRecord> records;
    // A negative count reserves nothing, and the vector still grows if more items come than
    // expected.
    records.reserve(static_cast<std::size_t>(std::max(expected, 0)));
    for (;;) {
        const SyncContactItem* item = nullptr;
        const SyncItems::Next next = items.next(&item);
        if (next == SyncItems::Next::Failed)
            break;
        // A Contact handed out with a null item is skipped like a non-contact.
        if (next == SyncItems::Next::NotContact || !item)
            continue;
        SyncRecord record{};
        // A failed property read ends the walk; records read before it are kept, and the failed
        // one was already emptied.
        if (!fillRecord(*item, map, record))
            break;
        // Copies the slot pointers, so ownership of the texts moves with the record into the
        // vector.
        records.push_back(record);
    }
    return records;
}

} // namespace

void syncRead(SyncApplication* application, const SyncFieldMap& map, SyncRecord** records, int32_t* count, int* error)
{
    *records = nullptr;
    *count = 0;
    // The outputs are reset first, so every early return hands back null and 0; `error` is left as
    // it was.
    if (!application)
        return;
    const auto ns = application->getNamespace(u"MAPI");
    const auto folder = ns ? ns->defaultFolder(SYNC_CONTACTS_FOLDER) : nullptr;
    const auto items = folder ? folder->items() : nullptr;
    if (!items)
        return;
    std::vector<SyncRecord> read = readItems(*items, items->count(), map);
    // An error from the items discards everything read and frees its texts, even records filled
    // before the failure.
    if (const int failure = items->error(); failure != SYNC_OK) {
        for (SyncRecord& record : read)
            clearRecord(record);
        if (error)
            *error = failure;
        return;
    }
    // When nothing was read there is no array, and the caller gets null rather than an empty
    // allocation.
    if (read.empty())
        return;
    // The vector's copies are dropped on return without clearing, so the array becomes the only
    // owner of the texts.
    auto* array = new SyncRecord[read.size()];
    std::copy(read.begin(), read.end(), array);
    *records = array;
    *count = static_cast<int32_t>(read.size());
}

void syncRelease(SyncRecord* records, int32_t count)
{
    if (!records)
        return;
    // Each record's texts are freed first, then the array syncRead allocated.
    for (int32_t k = 0; k < count; ++k)
        clearRecord(records[k]);
    delete[] records;
}
