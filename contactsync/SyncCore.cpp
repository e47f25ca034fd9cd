#include "SyncCore.h"

#include <cmath>
#include <cstring>

SyncVariant SyncVariant::string(const QString& text)
{
    SyncVariant v;
    v.type = Type::String;
    v.text = text;
    return v;
}

SyncVariant SyncVariant::dateTime(const QDateTime& when)
{
    SyncVariant v;
    v.type = Type::Date;
    v.date = when;
    return v;
}

namespace {

QString decimalText(const SyncVariant& v)
{
    long double magnitude =
        static_cast<long double>(v.decimalHigh) * 18446744073709551616.0L + static_cast<long double>(v.decimalLow);
    magnitude /= std::pow(10.0L, static_cast<long double>(v.decimalScale));
    return QString::asprintf("%.4f", static_cast<double>(v.decimalNegative ? -magnitude : magnitude));
}

// "%d" of the low 32 bits, as a 32-bit printf sees any integer handed to it.
QString low32(qint64 value)
{
    return QString::number(static_cast<qint32>(static_cast<quint32>(static_cast<quint64>(value))));
}

} // namespace

QString variantText(const SyncVariant& value)
{
    using T = SyncVariant::Type;
    switch (value.type) {
    case T::Empty:
        return QStringLiteral("EMPTY");
    case T::Null:
        return QStringLiteral("NULL");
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
        return QString::asprintf("%.4f", static_cast<double>(static_cast<float>(value.real)));
    case T::Real8:
        return QString::asprintf("%.8f", value.real);
    case T::Decimal:
        return decimalText(value);
    case T::Date:
        return value.date.isValid() ? value.date.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                    : QStringLiteral("Invalid DateTime");
    case T::String:
        return value.text;
    case T::Bool:
        return value.boolean ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case T::Other:
        break;
    }
    return QStringLiteral("UN_KNOW");
}

bool isAcceptedFieldCode(int code)
{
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

SyncChar* copyText(const QString& text)
{
    auto* copy = new SyncChar[static_cast<std::size_t>(text.size()) + 1];
    std::memcpy(copy, text.utf16(), static_cast<std::size_t>(text.size()) * sizeof(SyncChar));
    copy[text.size()] = 0;
    return copy;
}

// The walk over the slots stops at the first code that is not positive.
void fillRecord(const SyncContactItem& item, const SyncFieldMap& map, SyncRecord& record)
{
    for (int i = 0; i < SYNC_SLOTS && map[static_cast<std::size_t>(i)] > 0; ++i) {
        const int code = map[static_cast<std::size_t>(i)];
        if (!isAcceptedFieldCode(code))
            continue;
        const QString text = variantText(item.property(code));
        if (text.isNull())
            continue;
        record.slot[i].text = copyText(text);
        record.slot[i].code = code;
    }
}

} // namespace

void syncRead(SyncApplication* application, const SyncFieldMap& map, SyncRecord** records, int32_t* count)
{
    *records = nullptr;
    *count = 0;
    if (!application)
        return;
    const auto ns = application->getNamespace(QStringLiteral("MAPI"));
    const auto folder = ns ? ns->defaultFolder(SYNC_CONTACTS_FOLDER) : nullptr;
    const auto items = folder ? folder->items() : nullptr;
    const int total = items ? items->count() : 0;
    if (total <= 0)
        return;
    auto* array = new SyncRecord[static_cast<std::size_t>(total)]();
    int filled = 0;
    for (int k = 0; k < total; ++k) {
        if (const SyncContactItem* item = items->contactAt(k))
            fillRecord(*item, map, array[filled++]);
    }
    if (filled == 0) {
        delete[] array;
        return;
    }
    *records = array;
    *count = filled;
}

void syncRelease(SyncRecord* records, int32_t count)
{
    if (!records)
        return;
    for (int32_t k = 0; k < count; ++k) {
        for (SyncSlot& slot : records[k].slot)
            delete[] slot.text;
    }
    delete[] records;
}
