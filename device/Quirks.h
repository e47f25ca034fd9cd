#pragma once

#include "AtReplies.h"

#include <QString>

// What some makers' cards need beyond 3GPP TS 27.007, keyed by the +CGMI answer.
struct CardQuirks {
    const char* maker;           // matched case-insensitively inside the +CGMI text
    const char* pinCountCommand; // remaining PIN/PUK attempts where +CPINR is missing
    PinCountForm pinCountForm;
    const char* frequencyCommand; // the frequency (channel) lock, the number appended; null: none
};

// The quirks of a card, or null when its maker has none.
const CardQuirks* quirksFor(const QString& manufacturer);
