/*
 * Maps contact field codes to Outlook ContactItem property names and turns the raw bytes of an
 * automation VARIANT into a SyncVariant. Every read goes through `at`, which copies a value out of
 * the byte buffer at an offset. The type word at offset 0 picks the branch of
 * variantFromAutomation, and most branches read their value at offset 8. Text of every kind ends
 * in wideText or SyncVariant::string, so a missing and an empty text both become the null string;
 * DECIMAL reads its fields across the whole variant.
 */
#include "OutlookAutomation.h"

#include <cstring>

namespace {

// One row of kFields: a field code and the property name outlookPropertyName returns for it.
struct FieldName {
    int code;
    const char16_t* property;
};

// Every accepted field code with the documented ContactItem property it reads.
constexpr FieldName kFields[] = {
    {1, u"LastName"},
    {2, u"FirstName"},
    {3, u"MiddleName"},
    {5, u"FullName"},
    {100, u"AssistantTelephoneNumber"},
    {101, u"BusinessFaxNumber"},
    {102, u"HomeTelephoneNumber"},
    {103, u"HomeFaxNumber"},
    {104, u"MobileTelephoneNumber"},
    {106, u"PagerNumber"},
    {108, u"PrimaryTelephoneNumber"},
    {111, u"CarTelephoneNumber"},
    {112, u"ISDNNumber"},
    {113, u"Business2TelephoneNumber"},
    {114, u"Home2TelephoneNumber"},
    {115, u"OtherTelephoneNumber"},
    {116, u"BusinessTelephoneNumber"},
    {117, u"CallbackTelephoneNumber"},
    {118, u"CompanyMainTelephoneNumber"},
    {119, u"OtherFaxNumber"},
    {120, u"RadioTelephoneNumber"},
    {121, u"TelexNumber"},
    {135, u"TTYTDDTelephoneNumber"},
    {1000, u"Email1Address"},
    {1001, u"Email2Address"},
    {1002, u"Email3Address"},
    {1500, u"IMAddress"},
    {2002, u"CompanyName"},
    {2004, u"JobTitle"},
    {2005, u"Department"},
    {2006, u"OfficeLocation"},
    {2008, u"BusinessAddress"},
    {2010, u"HomeAddress"},
    {2012, u"WebPage"},
    {2013, u"Birthday"},
    {2014, u"Anniversary"},
    {2016, u"NickName"},
    {2032, u"Profession"},
    {2034, u"ManagerName"},
    {2035, u"AssistantName"},
    {2036, u"Spouse"},
    {2038, u"Children"},
    {4001, u"BusinessAddressStreet"},
    {4002, u"BusinessAddressCity"},
    {4003, u"BusinessAddressState"},
    {4004, u"BusinessAddressPostalCode"},
    {4005, u"BusinessAddressCountry"},
    {4008, u"HomeAddressStreet"},
    {4009, u"HomeAddressCity"},
    {4015, u"HomeAddressState"},
    {4017, u"HomeAddressPostalCode"},
    {4018, u"HomeAddressCountry"},
    {4019, u"OtherAddressStreet"},
    {4020, u"OtherAddressCity"},
    {4021, u"OtherAddressState"},
    {4024, u"OtherAddressPostalCode"},
    {4032, u"OtherAddressCountry"},
    {4035, u"Categories"},
    {4086, u"Body"},
};

// Copying with memcpy reads a value at any offset, with no alignment or aliasing demands on the
// buffer.
template <typename T> T at(const unsigned char* bytes, std::size_t offset)
{
    T value;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}

// Where a VARIANT's value begins, past the type word and its reserved words.
constexpr std::size_t kValue = 8;

SyncVariant ofType(SyncVariant::Type type, std::int64_t integer = 0)
{
    SyncVariant v;
    v.type = type;
    v.integer = integer;
    return v;
}

// A null pointer and a length of 0 give the same null string, so callers need not tell them apart.
SyncVariant wideText(const char16_t* text, std::size_t length)
{
    if (!text || length == 0)
        return SyncVariant::string(std::nullopt);
    return SyncVariant::string(SyncText(text, length));
}

SyncVariant bstr(const unsigned char* variant)
{
    const auto* text = at<const char16_t*>(variant, kValue);
    if (!text)
        return wideText(nullptr, 0);
    std::uint32_t bytes;
    // The length word sits just before the first character and counts bytes, so 10 bytes give 5
    // UTF-16 characters.
    std::memcpy(&bytes, reinterpret_cast<const unsigned char*>(text) - sizeof bytes, sizeof bytes);
    return wideText(text, bytes / sizeof(char16_t));
}

SyncVariant decimal(const unsigned char* variant)
{
    SyncVariant v = ofType(SyncVariant::Type::Decimal);
    v.decimalScale = variant[2];
    v.decimalNegative = (variant[3] & 0x80) != 0;
    v.decimalHigh = at<std::uint32_t>(variant, 4);
    v.decimalLow = at<std::uint64_t>(variant, 8);
    return v;
}

SyncVariant real(SyncVariant::Type type, double value)
{
    SyncVariant v = ofType(type);
    v.real = value;
    return v;
}

} // namespace

const char16_t* outlookPropertyName(int code)
{
    // Linear search over the table; any code not in it, a negative one included, gives null.
    for (const FieldName& field : kFields) {
        if (field.code == code)
            return field.property;
    }
    return nullptr;
}

SyncVariant variantFromAutomation(const unsigned char* variant, NarrowDecoder decodeNarrow)
{
    using T = SyncVariant::Type;
    switch (at<std::uint16_t>(variant, 0)) {
    case VtEmpty:
        return ofType(T::Empty);
    case VtNull:
        return ofType(T::Null);
    case VtI2:
        return ofType(T::Int16, at<std::int16_t>(variant, kValue));
    case VtUi2:
        return ofType(T::UInt16, at<std::uint16_t>(variant, kValue));
    case VtI4:
        return ofType(T::Int32, at<std::int32_t>(variant, kValue));
    case VtUi4:
        return ofType(T::UInt32, at<std::uint32_t>(variant, kValue));
    case VtI8:
        return ofType(T::Int64, at<std::int64_t>(variant, kValue));
    case VtUi8:
        // Kept as its bit pattern, so values above the int64 range read back negative.
        return ofType(T::UInt64, static_cast<std::int64_t>(at<std::uint64_t>(variant, kValue)));
    case VtInt: // INT and UINT of automation are 32 bits on both Windows platforms
        return ofType(T::IntMachine, at<std::int32_t>(variant, kValue));
    case VtUint:
        return ofType(T::UIntMachine, at<std::uint32_t>(variant, kValue));
    case VtR4:
        return real(T::Real4, static_cast<double>(at<float>(variant, kValue)));
    case VtR8:
        return real(T::Real8, at<double>(variant, kValue));
    case VtDecimal:
        return decimal(variant);
    case VtDate:
        return SyncVariant::dateTime(dateFromAutomation(at<double>(variant, kValue)));
    case VtBstr:
        return bstr(variant);
    case VtLpwstr: {
        const auto* text = at<const char16_t*>(variant, kValue);
        // The length comes from scanning for the terminator; a null or empty text becomes the null
        // string.
        return wideText(text, text ? std::char_traits<char16_t>::length(text) : 0);
    }
    case VtLpstr: {
        const auto* text = at<const char*>(variant, kValue);
        // An empty narrow text gives the null string without calling the decoder, as the wide
        // cases do.
        return text && *text ? SyncVariant::string(decodeNarrow(text)) : wideText(nullptr, 0);
    }
    case VtBool: {
        SyncVariant v = ofType(T::Bool);
        // Any nonzero 16-bit value counts as true, not only the -1 automation uses for true.
        v.boolean = at<std::int16_t>(variant, kValue) != 0;
        return v;
    }
    default:
        // Every other type, including numbers this enum does not name, is Other, which variantText
        // shows as UN_KNOW.
        return ofType(T::Other);
    }
}
