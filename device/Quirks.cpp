#include "Quirks.h"

namespace {

// The frequency lock is known only for the QEL cards this program was made for (the form the card
// simulator answers); for other makers no lock command is documented well enough to send.
// clang-format off
constexpr CardQuirks kQuirks[] = {
    {"qel", "AT^CPIN?", PinCountForm::HuaweiCpin, "AT^FREQLOCK="},
    {"huawei", "AT^CPIN?", PinCountForm::HuaweiCpin, nullptr},
    {"zte", "AT+ZPINPUK=?", PinCountForm::ZtePinPuk, nullptr},
    {"sierra", "AT+CPINC?", PinCountForm::SierraCpinc, nullptr},
    {"u-blox", "AT+UPINCNT", PinCountForm::UbloxUpincnt, nullptr},
    {"quectel", "AT+QPINC?", PinCountForm::QuectelQpinc, nullptr},
    {"simcom", "AT+SPIC", PinCountForm::SimcomSpic, nullptr},
};
// clang-format on

} // namespace

const CardQuirks* quirksFor(const QString& manufacturer)
{
    for (const CardQuirks& q : kQuirks) {
        if (manufacturer.contains(QLatin1String(q.maker), Qt::CaseInsensitive))
            return &q;
    }
    return nullptr;
}
