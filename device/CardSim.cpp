#include "CardResults.h"
#include "CardSession.h"
#include "Quirks.h"
#include "SmsCoding.h"

#include <cstdio>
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

void putCount(char* buffer, int count)
{
    std::snprintf(buffer, 12, "%d", count);
}

} // namespace

namespace {

int simStateOf(SimLock lock)
{
    switch (lock) {
    case SimLock::Ready:
        return DEV_SIM_READY;
    case SimLock::SimPin:
        return DEV_SIM_PIN;
    case SimLock::SimPuk:
        return DEV_SIM_PUK;
    default:
        return DEV_SIM_OTHER;
    }
}

} // namespace

// A card is there when it answers on its control port: a first plain AT with a short deadline (any final
// result counts, some cards refuse a bare AT with ERROR), then the session's start and the SIM's state.
// Nothing is ever sent to the SIM here but the question.
int CardSession::readCardState(DevCardStateRecord* record)
{
    *record = {DEV_SIM_OTHER, 99, 0};
    if (!m_started) {
        const AtReply hello = at("AT", AtDeadline::Probe);
        if (hello.status == AtStatus::Timeout || hello.status == AtStatus::Gone)
            return hello.result();
    }
    if (const int rc = start())
        return rc;
    const AtReply reply = at("AT+CPIN?", AtDeadline::Default, true);
    if (reply.status == AtStatus::Timeout || reply.status == AtStatus::Gone)
        return reply.result();
    const int error = reply.result();
    if (error == DEV_CME_SIM_NOT_INSERTED || error == DEV_CMS_SIM_NOT_INSERTED)
        record->sim = DEV_SIM_ABSENT;
    else if (reply.ok())
        record->sim = simStateOf(parseCpin(reply.line("+CPIN")).value_or(SimLock::Other));
    m_channel.waitUnsolicited([](const QByteArray&) { return false; }, 0);
    record->reportedRssi = std::exchange(m_reportedRssi, 99);
    record->registrationReported = std::exchange(m_registrationReported, false) ? 1 : 0;
    return DEV_OK;
}

// One code: enter it when the SIM asks for the PIN, else verify it (changing the PIN to itself).
// "a,b": unblock with PUK a and new PIN b when the SIM asks for the PUK, else change PIN a to b.
int CardSession::enterPin(const char* text)
{
    const QByteArrayView all(text);
    const qsizetype comma = all.indexOf(',');
    const auto first = pinDigits(comma < 0 ? all : all.first(comma));
    const auto second = comma < 0 ? first : pinDigits(all.sliced(comma + 1));
    if (!first || !second)
        return DEV_ERR_BAD_ARGUMENT; // nothing that is not a code goes to the SIM
    int rc = DEV_OK;
    const auto lock = simLock(&rc);
    if (!lock)
        return rc;
    if (comma < 0 && *lock == SimLock::SimPin)
        return at("AT+CPIN=" + quoted(*first), AtDeadline::Pin).result();
    if (comma >= 0 && *lock == SimLock::SimPuk)
        return at("AT+CPIN=" + quoted(*first) + ',' + quoted(*second), AtDeadline::Pin).result();
    if (*lock == SimLock::Ready || (comma >= 0 && *lock == SimLock::SimPin))
        return at("AT+CPWD=\"SC\"," + quoted(*first) + ',' + quoted(*second), AtDeadline::Pin).result();
    return simLockResult(*lock);
}

// 3 the SIM wants the PUK, 2 the PIN request is on, 1 it is off.
int CardSession::pinState(int* state)
{
    int rc = DEV_OK;
    const auto lock = simLock(&rc);
    if (!lock)
        return rc;
    if (*lock == SimLock::SimPuk || *lock == SimLock::SimPin) {
        *state = *lock == SimLock::SimPuk ? 3 : 2;
        return DEV_OK;
    }
    if (*lock != SimLock::Ready)
        return simLockResult(*lock);
    const AtReply reply = at("AT+CLCK=\"SC\",2", AtDeadline::Pin);
    if (!reply.ok())
        return reply.result();
    const auto active = parseClck(reply.line("+CLCK"));
    if (!active)
        return DEV_ERR_BAD_REPLY;
    *state = *active ? 2 : 1;
    return DEV_OK;
}

// +CPINR where the card has it, else the maker's own command.
int CardSession::attempts(bool puk, char** text)
{
    const AtReply standard = at("AT+CPINR");
    PinCounts counts = standard.ok() ? parseCpinr(standard.lines) : PinCounts{};
    int count = puk ? counts.puk : counts.pin;
    if (count < 0) {
        if (m_channel.isGone())
            return DEV_ERR_CARD_GONE;
        // A +CPINR without the line of this code (many cards list the PIN alone) has no count to give.
        const CardQuirks* quirks = quirksFor(manufacturer());
        if (!quirks)
            return DEV_ERR_NOT_SUPPORTED;
        const AtReply vendor = at(quirks->pinCountCommand);
        if (!vendor.ok())
            return vendor.result();
        counts = parseVendorPinCounts(quirks->pinCountForm, vendor.lines).value_or(PinCounts{});
        count = puk ? counts.puk : counts.pin;
        if (count < 0)
            return DEV_ERR_BAD_REPLY;
    }
    char* buffer = puk ? cardResults().pukAttempts : cardResults().pinAttempts;
    putCount(buffer, count);
    *text = buffer;
    return DEV_OK;
}

int CardSession::setPinRequest(bool on, const char* pin)
{
    const auto digits = pinDigits(QByteArrayView(pin));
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

int CardSession::readPhonebook(DevPhonebookRecord** records, int* count)
{
    *count = 0;
    if (const int rc = selectSimPhonebook())
        return rc;
    const AtReply test = at("AT+CPBR=?");
    if (!test.ok())
        return test.result();
    const auto range = parseCpbrRange(test.line("+CPBR"));
    if (!range)
        return DEV_ERR_BAD_REPLY;
    const AtReply list =
        at("AT+CPBR=" + QByteArray::number(range->first) + ',' + QByteArray::number(range->last), AtDeadline::List);
    if (!list.ok())
        return list.result();
    CardResults& results = cardResults();
    results.phonebook.clear();
    results.phonebookTexts.clear();
    for (const PhonebookEntry& e : parseCpbr(list.lines, true))
        results.phonebook.push_back(
            {e.index, results.phonebookTexts.add(e.number), results.phonebookTexts.add(e.name)});
    *records = results.phonebook.data();
    *count = static_cast<int>(results.phonebook.size());
    return DEV_OK;
}

int CardSession::readPhonebookInfo(DevPhonebookInfoRecord* info)
{
    if (const int rc = selectSimPhonebook())
        return rc;
    const AtReply test = at("AT+CPBR=?");
    if (!test.ok())
        return test.result();
    const auto range = parseCpbrRange(test.line("+CPBR"));
    if (!range)
        return DEV_ERR_BAD_REPLY;
    *info = {range->first, range->last, range->numberLength, range->nameLength};
    return DEV_OK;
}

// +CPBW=[<index>],<number>,<type>,<text>; strings in UCS2 hex, so any name goes through unharmed.
int CardSession::writePhonebookEntry(const DevPhonebookRecord* record)
{
    const QString number = devText(record->number);
    if (record->position < 0 || !isDialString(number))
        return DEV_ERR_BAD_ARGUMENT;
    if (const int rc = selectSimPhonebook())
        return rc;
    const QByteArray index = record->position > 0 ? QByteArray::number(record->position) : QByteArray();
    const QByteArray type = number.startsWith(QLatin1Char('+')) ? "145" : "129";
    return at("AT+CPBW=" + index + ',' + quoted(encodeUcs2Hex(number)) + ',' + type + ',' +
              quoted(encodeUcs2Hex(devText(record->name))))
        .result();
}

int CardSession::deletePhonebookEntry(const DevSimEntryRecord* record)
{
    if (record->kind != DEV_SIM_ENTRY_KIND || record->position < 1)
        return DEV_ERR_BAD_ARGUMENT;
    if (const int rc = at("AT+CPBS=\"SM\"").result())
        return rc;
    return at("AT+CPBW=" + QByteArray::number(record->position)).result();
}
