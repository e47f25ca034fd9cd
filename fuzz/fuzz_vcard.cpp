// libFuzzer target: the vCard reader on any bytes, and every accepted field code read from each card it
// found, as the import reads them.
#include "VCardContact.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QList<VCard> cards = parseVCards(bytes);
    for (const VCard& card : cards) {
        for (int code = 0; code <= 4100; ++code) {
            if (!isAcceptedFieldCode(code))
                continue;
            const SyncVariant value = vcardField(card, code);
            // The reader hands over texts and dates only.
            if (value.type != SyncVariant::Type::String && value.type != SyncVariant::Type::Date)
                std::abort();
            variantText(value);
        }
    }
    return 0;
}
