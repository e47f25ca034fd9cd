// libFuzzer target: the PDU decoder on raw octets and on hex text, and the SUBMIT encoder on whatever
// text a decoded PDU carried. A decoded text must come back whole from its encoded parts.
#include "SmsPdu.h"
#include "SmsSubmit.h"

#include <cstdlib>

namespace {

bool hasLoneSurrogate(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    decodePduHex(bytes);
    const SmsDecodeResult r = decodePdu(bytes);
    if (!r.ok() || r.pdu.alphabet == SmsAlphabet::EightBit)
        return 0;
    const SubmitResult encoded = encodeSubmitPdus({QStringLiteral("+8613800000000"), r.pdu.text});
    QString joined;
    for (const SubmitPart& part : encoded.parts)
        joined += decodePdu(part.pdu).pdu.text;
    // Lone surrogates of broken UCS2 data are the one thing that cannot survive a round trip.
    if (encoded.ok() && joined != r.pdu.text && !hasLoneSurrogate(r.pdu.text))
        std::abort();
    return 0;
}
