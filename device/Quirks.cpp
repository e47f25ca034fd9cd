#include "Quirks.h"

namespace {

constexpr CardQuirks kQuirks[] = {
    {"huawei", "AT^CPIN?", PinCountForm::HuaweiCpin},     {"zte", "AT+ZPINPUK=?", PinCountForm::ZtePinPuk},
    {"sierra", "AT+CPINC?", PinCountForm::SierraCpinc},   {"u-blox", "AT+UPINCNT", PinCountForm::UbloxUpincnt},
    {"quectel", "AT+QPINC?", PinCountForm::QuectelQpinc}, {"simcom", "AT+SPIC", PinCountForm::SimcomSpic},
};

} // namespace

const CardQuirks* quirksFor(const QString& manufacturer)
{
    for (const CardQuirks& q : kQuirks) {
        if (manufacturer.contains(QLatin1String(q.maker), Qt::CaseInsensitive))
            return &q;
    }
    return nullptr;
}
