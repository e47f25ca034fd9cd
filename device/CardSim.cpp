#include "CardSession.h"
#include "Quirks.h"
#include "SmsCoding.h"

#include <utility>

// A SIM waiting for another code than the one a command can give: the matching card error.
int simLockResult(SimLock lock)
{
    switch (lock) {
    case SimLock::SimPin:
        return DEV_CME_SIM_PIN_REQUIRED;
    case SimLock::SimPuk:
        return DEV_CME_SIM_PUK_REQUIRED;
    case SimLock::SimPin2:
        return DEV_CME_SIM_PIN2_REQUIRED;
    case SimLock::SimPuk2:
        return DEV_CME_SIM_PUK2_REQUIRED;
    case SimLock::PhoneSimPin:
        return DEV_CME_PH_SIM_PIN_REQUIRED;
    case SimLock::NetworkPin:
        return DEV_CME_NETWORK_PIN_REQUIRED;
    case SimLock::Ready:
        return DEV_OK;
    case SimLock::Other:
        break;
    }
    return DEV_CME_NOT_ALLOWED;
}

namespace {

QByteArray quoted(const QByteArray& text)
{
    return '"' + text + '"';
}

CardSimState simStateOf(SimLock lock)
{
    switch (lock) {
    case SimLock::Ready:
        return CardSimState::Ready;
    case SimLock::SimPin:
        return CardSimState::Pin;
    case SimLock::SimPuk:
        return CardSimState::Puk;
    default:
        return CardSimState::Other;
    }
}

} // namespace

// A card is there when it answers on its control port: a first plain AT with a short deadline (any final
// result counts, some cards refuse a bare AT with ERROR), then the session's start and the SIM's state.
// Nothing is ever sent to the SIM here but the question.
CardReply<CardState> CardSession::state()
{
    if (!m_started) {
        const AtReply hello = at("AT", AtDeadline::Probe);
        if (hello.status == AtStatus::Timeout || hello.status == AtStatus::Gone)
            return {hello.result(), {}};
    }
    if (const int rc = start())
        return {rc, {}};
    const AtReply reply = at("AT+CPIN?", AtDeadline::Default, true);
    if (reply.status == AtStatus::Timeout || reply.status == AtStatus::Gone)
        return {reply.result(), {}};
    CardState state;
    const int error = reply.result();
    if (error == DEV_CME_SIM_NOT_INSERTED || error == DEV_CMS_SIM_NOT_INSERTED)
        state.sim = CardSimState::Absent;
    else if (reply.ok())
        state.sim = simStateOf(parseCpin(reply.line("+CPIN")).value_or(SimLock::Other));
    m_channel.waitUnsolicited([](const QByteArray&) { return false; }, 0);
    state.reportedRssi = std::exchange(m_reportedRssi, 99);
    state.registrationReported = std::exchange(m_registrationReported, false);
    return {DEV_OK, state};
}

int CardSession::enterPin(const QString& pin)
{
    return useCodes(pin, pin, CodeUse::Enter);
}

int CardSession::changePin(const QString& oldPin, const QString& newPin)
{
    return useCodes(oldPin, newPin, CodeUse::Change);
}

int CardSession::unblockPin(const QString& puk, const QString& newPin)
{
    return useCodes(puk, newPin, CodeUse::Unblock);
}

int CardSession::unblockOrChangePin(const QString& first, const QString& second)
{
    return useCodes(first, second, CodeUse::ByLock);
}

// What goes to the SIM follows what it waits for. Entering: the PIN when it asks for it, else the PIN is
// verified (changed to itself). Changing: +CPWD, also while the PIN is asked for. Unblocking: the PUK and the
// new PIN while the SIM asks for the PUK. Nothing that is not a code goes to the SIM.
int CardSession::useCodes(const QString& first, const QString& second, CodeUse use)
{
    if (const int rc = start())
        return rc;
    const auto a = pinDigits(first.toLatin1());
    const auto b = pinDigits(second.toLatin1());
    if (!a || !b)
        return DEV_ERR_BAD_ARGUMENT;
    int rc = DEV_OK;
    const auto lock = simLock(&rc);
    if (!lock)
        return rc;
    const bool unblock = *lock == SimLock::SimPuk && (use == CodeUse::Unblock || use == CodeUse::ByLock);
    const bool change =
        (*lock == SimLock::Ready || *lock == SimLock::SimPin) && (use == CodeUse::Change || use == CodeUse::ByLock);
    if (use == CodeUse::Enter && *lock == SimLock::SimPin)
        return at("AT+CPIN=" + quoted(*a), AtDeadline::Pin).result();
    if (unblock)
        return at("AT+CPIN=" + quoted(*a) + ',' + quoted(*b), AtDeadline::Pin).result();
    if (change || (use == CodeUse::Enter && *lock == SimLock::Ready))
        return at("AT+CPWD=\"SC\"," + quoted(*a) + ',' + quoted(*b), AtDeadline::Pin).result();
    // A ready SIM has nothing to unblock.
    return *lock == SimLock::Ready ? int(DEV_CME_NOT_ALLOWED) : simLockResult(*lock);
}

// Off, on, or the SIM waits for its PUK.
CardReply<PinRequest> CardSession::pinRequest()
{
    if (const int rc = start())
        return {rc, {}};
    int rc = DEV_OK;
    const auto lock = simLock(&rc);
    if (!lock)
        return {rc, {}};
    if (*lock == SimLock::SimPuk)
        return {DEV_OK, PinRequest::PukRequired};
    if (*lock == SimLock::SimPin)
        return {DEV_OK, PinRequest::On};
    if (*lock != SimLock::Ready)
        return {simLockResult(*lock), {}};
    const AtReply reply = at("AT+CLCK=\"SC\",2", AtDeadline::Pin);
    if (!reply.ok())
        return {reply.result(), {}};
    const auto active = parseClck(reply.line("+CLCK"));
    if (!active)
        return {DEV_ERR_BAD_REPLY, {}};
    return {DEV_OK, *active ? PinRequest::On : PinRequest::Off};
}

CardReply<PinAttempts> CardSession::pinAttempts()
{
    if (const int rc = start())
        return {rc, {}};
    return readAttempts(false);
}

CardReply<int> CardSession::attemptsLeft(bool puk)
{
    if (const int rc = start())
        return {rc, -1};
    const CardReply<PinAttempts> read = readAttempts(puk);
    return {read.result, puk ? read.value.puk : read.value.pin};
}

// +CPINR where the card has it, else the maker's own command. A +CPINR without the line of the needed code
// (many cards list the PIN alone) has no count to give.
CardReply<PinAttempts> CardSession::readAttempts(bool needPuk)
{
    const AtReply standard = at("AT+CPINR");
    PinCounts counts = standard.ok() ? parseCpinr(standard.lines) : PinCounts{};
    const auto needed = [needPuk](const PinCounts& c) { return needPuk ? c.puk : c.pin; };
    if (needed(counts) < 0) {
        if (m_channel.isGone())
            return {DEV_ERR_CARD_GONE, {}};
        const CardQuirks* quirks = quirksFor(manufacturer());
        if (!quirks)
            return {DEV_ERR_NOT_SUPPORTED, {}};
        const AtReply vendor = at(quirks->pinCountCommand);
        if (!vendor.ok())
            return {vendor.result(), {}};
        counts = parseVendorPinCounts(quirks->pinCountForm, vendor.lines).value_or(PinCounts{});
        if (needed(counts) < 0)
            return {DEV_ERR_BAD_REPLY, {}};
    }
    return {DEV_OK, {counts.pin, counts.puk}};
}

int CardSession::setPinRequest(bool on, const QString& pin)
{
    if (const int rc = start())
        return rc;
    const auto digits = pinDigits(pin.toLatin1());
    if (!digits)
        return DEV_ERR_BAD_ARGUMENT;
    return at(QByteArray("AT+CLCK=\"SC\",") + (on ? '1' : '0') + ',' + quoted(*digits), AtDeadline::Pin).result();
}

// The SIM's own phone book, names and numbers in UCS2 hex.
int CardSession::selectSimPhonebook()
{
    if (const int rc = useCharset("UCS2"))
        return rc;
    return at("AT+CPBS=\"SM\"").result();
}

CardReply<IndexRange> CardSession::phonebookRange()
{
    if (const int rc = start())
        return {rc, {}};
    if (const int rc = selectSimPhonebook())
        return {rc, {}};
    const AtReply test = at("AT+CPBR=?");
    if (!test.ok())
        return {test.result(), {}};
    const auto range = parseCpbrRange(test.line("+CPBR"));
    if (!range)
        return {DEV_ERR_BAD_REPLY, {}};
    return {DEV_OK, *range};
}

CardReply<QList<SimContact>> CardSession::simContacts()
{
    const CardReply<IndexRange> range = phonebookRange();
    if (!range.ok())
        return {range.result, {}};
    const AtReply list =
        at("AT+CPBR=" + QByteArray::number(range.value.first) + ',' + QByteArray::number(range.value.last),
           AtDeadline::List);
    if (!list.ok())
        return {list.result(), {}};
    QList<SimContact> contacts;
    for (const PhonebookEntry& e : parseCpbr(list.lines, true))
        contacts.append({e.index, e.name, e.number});
    return {DEV_OK, contacts};
}

CardReply<SimContactLimits> CardSession::simContactLimits()
{
    const CardReply<IndexRange> range = phonebookRange();
    if (!range.ok())
        return {range.result, {}};
    return {DEV_OK, {range.value.first, range.value.last, range.value.numberLength, range.value.nameLength}};
}

// +CPBW=[<index>],<number>,<type>,<text>; strings in UCS2 hex, so any name goes through unharmed.
int CardSession::writeSimContact(const SimContact& contact)
{
    if (const int rc = start())
        return rc;
    if (contact.position < 0 || !isDialString(contact.number))
        return DEV_ERR_BAD_ARGUMENT;
    if (const int rc = selectSimPhonebook())
        return rc;
    const QByteArray index = contact.position > 0 ? QByteArray::number(contact.position) : QByteArray();
    const QByteArray type = contact.number.startsWith(QLatin1Char('+')) ? "145" : "129";
    return at("AT+CPBW=" + index + ',' + quoted(encodeUcs2Hex(contact.number)) + ',' + type + ',' +
              quoted(encodeUcs2Hex(contact.name)))
        .result();
}

int CardSession::deleteSimContact(int position)
{
    if (const int rc = start())
        return rc;
    if (position < 1)
        return DEV_ERR_BAD_ARGUMENT;
    if (const int rc = at("AT+CPBS=\"SM\"").result())
        return rc;
    return at("AT+CPBW=" + QByteArray::number(position)).result();
}
