#pragma once

#include "devcommand.h"

#include <QString>

// The text a record's UTF-16 pointer holds (DevCommand texts are zero-terminated UTF-16); empty for null.
// The one conversion for the card library and the program.
inline QString devText(const DevChar* text)
{
    return text ? QString::fromUtf16(reinterpret_cast<const char16_t*>(text)) : QString();
}
