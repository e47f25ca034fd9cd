/*
 * Reads SIM state from reply lines: the lock a card reports, whether a facility lock is on, and
 * how many PIN and PUK attempts remain. Standard +CPINR lines are matched by code name, one line
 * per code. Each vendor form is handled in two steps: fieldsOf takes the fields of the first line
 * with that form's prefix, then counts maps field positions onto pin, puk, pin2 and puk2.
 */
#include "AtFields.h"
#include "AtReplies.h"

namespace {

struct LockName {
    const char* name;
    SimLock lock;
};

// Longer names first: "SIM PIN2" must not be read as "SIM PIN".
constexpr LockName kLocks[] = {
    {"READY", SimLock::Ready},           {"SIM PIN2", SimLock::SimPin2}, {"SIM PUK2", SimLock::SimPuk2},
    {"SIM PIN", SimLock::SimPin},        {"SIM PUK", SimLock::SimPuk},   {"PH-SIM PIN", SimLock::PhoneSimPin},
    {"PH-NET PIN", SimLock::NetworkPin},
};

// The match is by prefix, so text after a known name still matches. A non-empty unknown code is
// Other, and an empty one nullopt.
std::optional<SimLock> lockOf(QByteArrayView code)
{
    for (const LockName& l : kLocks) {
        if (code.startsWith(l.name))
            return l.lock;
    }
    return code.isEmpty() ? std::nullopt : std::optional<SimLock>(SimLock::Other);
}

// Only the first line carrying `prefix` is read; later ones are ignored.
std::optional<QList<QByteArray>> fieldsOf(const QList<QByteArray>& lines, QByteArrayView prefix)
{
    for (const QByteArray& line : lines) {
        if (const auto body = atBody(line, prefix))
            return atFields(*body);
    }
    return std::nullopt;
}

// A position of -1, for a count the vendor form lacks, yields -1 through atIntOr's index guard.
PinCounts counts(const QList<QByteArray>& f, int pin, int puk, int pin2, int puk2)
{
    return {atIntOr(f, pin, -1), atIntOr(f, puk, -1), atIntOr(f, pin2, -1), atIntOr(f, puk2, -1)};
}

} // namespace

// +CPIN: <code>     code unquoted or quoted ("SIM PIN"); some cards send the code without the prefix.
std::optional<SimLock> parseCpin(QByteArrayView line)
{
    QByteArray code = atBody(line, "+CPIN").value_or(line.toByteArray().trimmed());
    // A quoted code loses its quotes here: "\"SIM PIN2\"" becomes SIM PIN2.
    if (code.startsWith('"'))
        code = atFields(code).value(0);
    return lockOf(code);
}

// +CLCK: <status>[,<class>]     status 1 active, 0 not active
std::optional<bool> parseClck(QByteArrayView line)
{
    const auto body = atBody(line, "+CLCK");
    if (!body)
        return std::nullopt;
    const auto status = atInt(atFields(*body).value(0));
    // Any status other than 0 or 1 gives nullopt rather than a guess.
    if (!status || (*status != 0 && *status != 1))
        return std::nullopt;
    return *status == 1;
}

// +CPINR: <code>,<retries>[,<default retries>]   one line per code; +CPINRE lines (vendor PINs) ignored
PinCounts parseCpinr(const QList<QByteArray>& lines)
{
    PinCounts c;
    for (const QByteArray& line : lines) {
        const auto body = atBody(line, "+CPINR");
        if (!body)
            continue;
        const QList<QByteArray> f = atFields(*body);
        // A missing or unreadable retry field leaves -1 for that code.
        const int retries = atIntOr(f, 1, -1);
        const QByteArray code = f.value(0);
        if (code == "SIM PIN")
            c.pin = retries;
        else if (code == "SIM PUK")
            c.puk = retries;
        else if (code == "SIM PIN2")
            c.pin2 = retries;
        else if (code == "SIM PUK2")
            c.puk2 = retries;
    }
    return c;
}

// Huawei  ^CPIN: <code>,[<times>],<puk>,<pin>,<puk2>,<pin2>
// ZTE     +ZPINPUK: <pin>,<puk>
// Sierra  +CPINC: <pin>,<pin2>,<puk>,<puk2>
// u-blox  +UPINCNT: <pin>,<pin2>,<puk>,<puk2>
// Quectel +QPINC: "SC",<pin>,<puk>
// SIMCom  +SPIC: <pin>,<puk>,<pin2>,<puk2>
std::optional<PinCounts> parseVendorPinCounts(PinCountForm form, const QList<QByteArray>& lines)
{
    std::optional<QList<QByteArray>> f;
    switch (form) {
    case PinCountForm::HuaweiCpin:
        // The Huawei order is <code>,<times>,<puk>,<pin>,<puk2>,<pin2>, so pin is field 3, puk 2,
        // pin2 5 and puk2 4.
        if ((f = fieldsOf(lines, "^CPIN")) && f->size() >= 6)
            return counts(*f, 3, 2, 5, 4);
        break;
    case PinCountForm::ZtePinPuk:
        if ((f = fieldsOf(lines, "+ZPINPUK")) && f->size() >= 2)
            return counts(*f, 0, 1, -1, -1);
        break;
    case PinCountForm::SierraCpinc:
        if ((f = fieldsOf(lines, "+CPINC")) && f->size() >= 4)
            return counts(*f, 0, 2, 1, 3);
        break;
    case PinCountForm::UbloxUpincnt:
        if ((f = fieldsOf(lines, "+UPINCNT")) && f->size() >= 4)
            return counts(*f, 0, 2, 1, 3);
        break;
    case PinCountForm::QuectelQpinc:
        // Only the first +QPINC line is examined, and it must be for "SC"; a first line for
        // another facility gives nullopt.
        if ((f = fieldsOf(lines, "+QPINC")) && f->size() >= 3 && f->at(0) == "SC")
            return counts(*f, 1, 2, -1, -1);
        break;
    case PinCountForm::SimcomSpic:
        if ((f = fieldsOf(lines, "+SPIC")) && f->size() >= 4)
            return counts(*f, 0, 1, 2, 3);
        break;
    }
    return std::nullopt;
}
