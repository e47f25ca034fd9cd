#pragma once

// What the Outlook layer needs to know of automation values and of Outlook's contact item, in plain C++ so
// the native tests check it too.
#include "SyncCore.h"

// Outlook's identifiers (its type library): the application class and interface, the contact item
// interface, and the default-folder kind of the contacts folder.
inline constexpr const char16_t* kOutlookApplicationClass = u"{0006F03A-0000-0000-C000-000000000046}";
inline constexpr const char16_t* kOutlookApplicationInterface = u"{00063001-0000-0000-C000-000000000046}";
inline constexpr const char16_t* kOutlookContactItemInterface = u"{00063021-0000-0000-C000-000000000046}";

// The ContactItem property a field code reads, or null for a code outside the accepted set. The six codes
// the program asks for: 5 FullName, 102 HomeTelephoneNumber, 104 MobileTelephoneNumber,
// 116 BusinessTelephoneNumber, 1000 Email1Address, 4086 Body.
const char16_t* outlookPropertyName(int code);

// Variant types (VARTYPE of oleauto) the conversion tells apart.
enum AutomationType : std::uint16_t {
    VtEmpty = 0,
    VtNull = 1,
    VtI2 = 2,
    VtI4 = 3,
    VtR4 = 4,
    VtR8 = 5,
    VtDate = 7,
    VtBstr = 8,
    VtBool = 11,
    VtDecimal = 14,
    VtUi2 = 18,
    VtUi4 = 19,
    VtI8 = 20,
    VtUi8 = 21,
    VtInt = 22,
    VtUint = 23,
    VtLpstr = 30,
    VtLpwstr = 31
};

// Narrow text (the system's code page) to UTF-16.
using NarrowDecoder = SyncText (*)(const char* text);

// The value of an automation VARIANT, read from its bytes:
//   offset 0  vt (16 bits)                        offset 8  the value: 16/32/64-bit integer, float, double
//   DECIMAL over the whole variant: offset 2 scale, 3 sign (0x80 negative), 4 high 32 bits, 8 low 64 bits
//   a BSTR is a pointer at offset 8 to UTF-16 text whose byte length is the 32-bit word before it; a null
//   or zero-length BSTR is a null string, as automation treats both alike.
// Types outside the rules of the variant texts (1-byte integers, currency, objects, arrays, references)
// are Other.
SyncVariant variantFromAutomation(const unsigned char* variant, NarrowDecoder decodeNarrow);
