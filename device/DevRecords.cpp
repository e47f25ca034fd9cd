/*
 * Translates DevCommand read, write and setting calls on a CardSession into typed session calls,
 * and the typed answers back into flat records. Each public entry first checks the command against
 * its accepted list and checks the pointer arguments, then hands off to a helper. The helper calls
 * the session and, on success, copies the results into the process-wide CardResults. Texts go into
 * a TextPool, and records hold UTF-16 pointers into that pool, so a pointer a caller receives
 * lasts only until the next read that clears the same pool. Deleting a message relies on the
 * message list kept by the latest message read.
 */
#include "DevRecords.h"

#include "AppSettings.h"
#include "CardResults.h"
#include "CardSession.h"
#include "DevText.h"
#include "Dialler.h"
#include "ProfileStore.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

// Returns a pointer into the pool's own stored copy of the text, not into the caller's string.
const DevChar* TextPool::add(const QString& text)
{
    // A null QString is stored as an empty one, so the record gets a zero-terminated empty text
    // rather than a null string's data.
    m_texts.append(text.isNull() ? QString(QLatin1String("")) : text);
    return reinterpret_cast<const DevChar*>(m_texts.constLast().utf16());
}

// One instance for the whole process, created on first call. Every reader below writes into it, so
// the arrays and texts a caller received last only until the next read of the same kind clears
// them.
CardResults& cardResults()
{
    static CardResults results;
    return results;
}

namespace {

// Commands devRead accepts; any other command is answered DEV_ERR_NOT_SUPPORTED before the session
// is touched.
constexpr int kReads[] = {
    DEV_READ_ANNOUNCED_MESSAGES, DEV_READ_MESSAGES,           DEV_READ_IDENTITY,      DEV_READ_SIGNAL,
    DEV_READ_REGISTRATION,       DEV_READ_NETWORK_SCAN,       DEV_READ_SIM_PHONEBOOK, DEV_READ_SERVICE_CENTRE,
    DEV_READ_NOTIFICATIONS,      DEV_READ_SIM_PHONEBOOK_INFO, DEV_READ_CARD_STATE,    DEV_READ_SENT_REFERENCES,
    DEV_READ_NETWORK_NUMERIC};
// The reads that return an array; for these the second argument must be an int* that receives the
// count.
constexpr int kListReads[] = {DEV_READ_MESSAGES, DEV_READ_ANNOUNCED_MESSAGES, DEV_READ_NETWORK_SCAN,
                              DEV_READ_SIM_PHONEBOOK, DEV_READ_SENT_REFERENCES};
// Commands devWrite accepts; any other command is refused before its argument is looked at.
constexpr int kWrites[] = {
    DEV_WRITE_DELETE_SIM_ENTRY, DEV_WRITE_SEND_MESSAGES,  DEV_WRITE_DIAL, DEV_WRITE_SIM_ENTRY,
    DEV_WRITE_DELETE_MESSAGE,   DEV_WRITE_SERVICE_CENTRE, DEV_WRITE_USSD, DEV_WRITE_STORE_MESSAGE};
// Commands devSystemSetting accepts; set and get forms share the one argument pointer, whose type
// depends on the command.
constexpr int kSettings[] = {
    DEV_SET_REPORTS_ON,     DEV_SET_REPORTS_OFF,  DEV_SET_NETWORK_ID,   DEV_SET_FREQUENCY,     DEV_SET_PIN,
    DEV_GET_PIN_STATE,      DEV_GET_PUK_ATTEMPTS, DEV_GET_PIN_ATTEMPTS, DEV_GET_READY_TO_SEND, DEV_SET_PIN_REQUEST_OFF,
    DEV_SET_PIN_REQUEST_ON, DEV_SET_NETWORK_AUTO, DEV_SET_VALIDITY,     DEV_GET_VALIDITY};
// The only settings that may be called with a null argument.
constexpr int kSettingsWithoutArgument[] = {DEV_SET_REPORTS_ON, DEV_SET_REPORTS_OFF, DEV_SET_NETWORK_AUTO};

// Linear search over a small fixed array; N is deduced from the array, so adding a command to a
// list needs no other change here.
template <std::size_t N> bool known(const int (&commands)[N], int cmd)
{
    return std::find(std::begin(commands), std::end(commands), cmd) != std::end(commands);
}

// ---- Messages ----

// The records of a read, and the typed messages beside them for a later deletion by record.
int putMessages(const CardReply<QList<CardMessage>>& read, DevMessageRecord** records, int* count)
{
    *count = 0;
    // On failure the count is already zero and *records keeps whatever the caller passed in.
    if (!read.ok())
        return read.result;
    CardResults& results = cardResults();
    // Records and their texts are rebuilt from scratch, so the pointers from the previous message
    // read stop being valid here.
    results.messages.clear();
    results.messageTexts.clear();
    // Keeps the typed messages at the same positions as the records; deleteMessage maps a record's
    // position back to its message through this list.
    results.lastMessages = read.value;
    for (const CardMessage& m : read.value) {
        DevMessageRecord r{};
        r.word0 = m.index();
        // The number of part indexes of the message; for example, a message stored in 3 parts
        // gives 3.
        r.word1 = static_cast<int32_t>(m.indexes.size());
        r.status = static_cast<int32_t>(m.state);
        r.number = results.messageTexts.add(m.number);
        r.text = results.messageTexts.add(m.text);
        r.time = results.messageTexts.add(m.time);
        results.messages.push_back(r);
    }
    *records = results.messages.data();
    *count = static_cast<int>(results.messages.size());
    return DEV_OK;
}

// The record must be one of the last read's array: its parts' indexes are known only for those.
int deleteMessage(CardSession& session, const DevMessageRecord* record)
{
    const CardResults& results = cardResults();
    const auto& messages = results.messages;
    // Only the address is compared, so a copy of a record held elsewhere is refused even with
    // identical contents, and an empty list refuses everything.
    if (messages.empty() || record < messages.data() || record >= messages.data() + messages.size())
        return DEV_ERR_BAD_ARGUMENT;
    // The offset gives the position: a record at messages.data() + 2 deletes lastMessages[2],
    // together with all its part indexes.
    return session.deleteMessage(results.lastMessages.at(record - messages.data()));
}

int sendMessages(CardSession& session, const DevMessageRecord* records, int count)
{
    // A count of 0 is allowed and sends an empty list; devWrite lets the records be null only in
    // that case.
    if (count < 0)
        return DEV_ERR_BAD_ARGUMENT;
    QList<OutgoingMessage> messages;
    for (int i = 0; i < count; ++i)
        messages.append({devText(records[i].number), devText(records[i].text)});
    const CardReply<QList<int>> sent = session.send(messages);
    // Replaced after every send, whatever the result; this is the array DEV_READ_SENT_REFERENCES
    // hands out.
    cardResults().sentReferences.assign(sent.value.cbegin(), sent.value.cend());
    return sent.result;
}

int storeMessage(CardSession& session, const DevMessageRecord* record)
{
    // Statuses outside 1 to 4 are refused before the cast, so no other value reaches the session
    // as a CardMessageState.
    if (record->status < 1 || record->status > 4)
        return DEV_ERR_BAD_ARGUMENT;
    CardMessage message;
    message.state = static_cast<CardMessageState>(record->status);
    message.number = devText(record->number);
    message.text = devText(record->text);
    message.time = devText(record->time);
    return session.storeMessage(message);
}

int readNotifications(CardSession& session, DevNotificationRecord* record)
{
    const CardReply<CardNotifications> n = session.notifications();
    // The record is written only on success; on failure the caller's record keeps its contents.
    if (n.ok())
        *record = {n.value.newMessages, n.value.statusReports, n.value.lastReportReference, n.value.lastReportStatus};
    return n.result;
}

int readSentReferences(const int32_t** references, int* count)
{
    *references = cardResults().sentReferences.data();
    *count = static_cast<int>(cardResults().sentReferences.size());
    return DEV_OK;
}

int readText(const CardReply<QString>& reply, TextPool& pool, const DevChar** text)
{
    if (!reply.ok())
        return reply.result;
    // Clearing first leaves only this one text in the pool, which invalidates the previous pointer
    // taken from the same pool.
    pool.clear();
    *text = pool.add(reply.value);
    return DEV_OK;
}

// ---- SIM ----

int32_t simStateCode(CardSimState state)
{
    switch (state) {
    case CardSimState::Ready:
        return DEV_SIM_READY;
    case CardSimState::Pin:
        return DEV_SIM_PIN;
    case CardSimState::Puk:
        return DEV_SIM_PUK;
    case CardSimState::Absent:
        return DEV_SIM_ABSENT;
    case CardSimState::Other:
        // Other falls through to the final return, as does any value not listed, giving
        // DEV_SIM_OTHER.
        break;
    }
    return DEV_SIM_OTHER;
}

// The record is filled whenever the card was asked, also when it did not answer.
int readCardState(CardSession& session, DevCardStateRecord* record)
{
    const CardReply<CardState> state = session.state();
    *record = {simStateCode(state.value.sim), state.value.reportedRssi, state.value.registrationReported ? 1 : 0};
    return state.result;
}

int readPhonebook(CardSession& session, DevPhonebookRecord** records, int* count)
{
    *count = 0;
    const CardReply<QList<SimContact>> contacts = session.simContacts();
    if (!contacts.ok())
        return contacts.result;
    CardResults& results = cardResults();
    results.phonebook.clear();
    // As with messages, the phonebook array and its texts are rebuilt, invalidating the previous
    // read's pointers.
    results.phonebookTexts.clear();
    for (const SimContact& c : contacts.value)
        results.phonebook.push_back(
            {c.position, results.phonebookTexts.add(c.number), results.phonebookTexts.add(c.name)});
    *records = results.phonebook.data();
    *count = static_cast<int>(results.phonebook.size());
    return DEV_OK;
}

int readPhonebookInfo(CardSession& session, DevPhonebookInfoRecord* info)
{
    const CardReply<SimContactLimits> limits = session.simContactLimits();
    if (limits.ok())
        *info = {limits.value.first, limits.value.last, limits.value.numberLength, limits.value.nameLength};
    return limits.result;
}

int deleteSimEntry(CardSession& session, const DevSimEntryRecord* record)
{
    // Only records of the kind DEV_SIM_ENTRY_KIND are acted on; the position is passed to the
    // session unchecked.
    if (record->kind != DEV_SIM_ENTRY_KIND)
        return DEV_ERR_BAD_ARGUMENT;
    return session.deleteSimContact(record->position);
}

// "pin" enters or verifies the PIN; "a,b" unblocks or changes it, by what the SIM waits for.
int enterPin(CardSession& session, const char* text)
{
    // Read as Latin-1 and split at the first comma only: "12345678,1234" passes "12345678" and
    // "1234", and any further comma stays in the second part.
    const QString all = QString::fromLatin1(text);
    const qsizetype comma = all.indexOf(QLatin1Char(','));
    if (comma < 0)
        return session.enterPin(all);
    return session.unblockOrChangePin(all.left(comma), all.mid(comma + 1));
}

int readPinState(CardSession& session, int* state)
{
    const CardReply<PinRequest> request = session.pinRequest();
    // The state is written only on success, as the integer value of the PinRequest.
    if (request.ok())
        *state = static_cast<int>(request.value);
    return request.result;
}

// The count as text in the library's own buffer; the caller's text stays as it was on failure.
int readAttempts(CardSession& session, bool puk, char** text)
{
    const CardReply<int> count = session.attemptsLeft(puk);
    if (!count.ok())
        return count.result;
    // Separate buffers for PUK and PIN, so reading one count leaves the text returned for the
    // other in place; for example, 3 attempts left gives "3".
    char* buffer = puk ? cardResults().pukAttempts : cardResults().pinAttempts;
    std::snprintf(buffer, sizeof cardResults().pinAttempts, "%d", count.value);
    *text = buffer;
    return DEV_OK;
}

// ---- Network ----

int readIdentity(CardSession& session, DevIdentityRecord* record)
{
    const CardReply<CardIdentity> id = session.identity();
    // An error is still answered with a filled record whenever a manufacturer came back; only an
    // error with no manufacturer returns early.
    if (id.result != DEV_OK && id.value.manufacturer.isEmpty())
        return id.result;
    TextPool& pool = cardResults().identity;
    pool.clear();
    *record = {pool.add(id.value.manufacturer), pool.add(id.value.model), pool.add(id.value.revision),
               pool.add(id.value.imei), pool.add(id.value.imsi)};
    return id.result;
}

int readSignal(CardSession& session, DevSignalRecord* record)
{
    const CardReply<CardSignal> signal = session.signalQuality();
    if (signal.ok())
        *record = {signal.value.rssi, signal.value.ber, signal.value.dbm()};
    return signal.result;
}

int readRegistration(CardSession& session, DevRegistrationRecord* record)
{
    const CardReply<CardRegistration> reg = session.registration();
    // DEV_ERR_CARD_GONE still fills the record from whatever the reply holds, and that result is
    // returned along with it.
    if (reg.result != DEV_OK && reg.result != DEV_ERR_CARD_GONE)
        return reg.result;
    const CardRegistration& r = reg.value;
    // This pool is shared with DEV_READ_NETWORK_NUMERIC, so either read invalidates the text
    // pointer returned by the other.
    cardResults().registration.clear();
    *record = {r.circuitState,
               r.packetState,
               r.lac,
               r.cellId,
               r.selectionMode,
               r.accessTechnology,
               cardResults().registration.add(r.operatorName)};
    return reg.result;
}

int scanNetworks(CardSession& session, DevOperatorRecord** records, int* count)
{
    *count = 0;
    const CardReply<QList<CardOperator>> scan = session.scanNetworks();
    if (!scan.ok())
        return scan.result;
    CardResults& results = cardResults();
    // Operators and their texts are rebuilt on each successful scan; a failed scan leaves the
    // previous arrays alone.
    results.operators.clear();
    results.operatorTexts.clear();
    TextPool& t = results.operatorTexts;
    for (const CardOperator& op : scan.value)
        results.operators.push_back(
            {op.state, t.add(op.longName), t.add(op.shortName), t.add(op.numeric), op.accessTechnology});
    *records = results.operators.data();
    *count = static_cast<int>(results.operators.size());
    return DEV_OK;
}

int sendUssd(CardSession& session, DevUssdRecord* record)
{
    // The record is both input and output: the request is read from it, and reply and status are
    // written only on success.
    const CardReply<UssdAnswer> answer = session.ussd(devText(record->request));
    if (!answer.ok())
        return answer.result;
    cardResults().ussd.clear();
    record->reply = cardResults().ussd.add(answer.value.text);
    record->status = answer.value.status;
    return DEV_OK;
}

// ---- Data connection ----

// Hanging up is the dialler's alone (CMDWrite takes it before the card is even opened).
int dial(CardSession& session, const DevDialRecord* record)
{
    // Hang-up goes straight to the process-wide dialler without using the session.
    if (record->operation == DEV_DIAL_HANGUP)
        return dialler().hangUp();
    // Any operation other than connect or hang-up is refused.
    if (record->operation != DEV_DIAL_CONNECT)
        return DEV_ERR_BAD_ARGUMENT;
    // The profile a dial uses (the default one, else the first), as the program's own dial takes it.
    return session.dial(ProfileStore(QString::fromLatin1(ProfileFile)).dialProfile(), devText(record->number));
}

// Here a is the address of the caller's record pointer and count receives the length; each case
// casts a to its own record type.
int readList(CardSession& s, int cmd, void* a, int* count)
{
    switch (cmd) {
    case DEV_READ_MESSAGES:
        return putMessages(s.messages(), static_cast<DevMessageRecord**>(a), count);
    case DEV_READ_ANNOUNCED_MESSAGES:
        *static_cast<DevMessageRecord**>(a) = nullptr;
        return putMessages(s.announcedMessages(), static_cast<DevMessageRecord**>(a), count);
    case DEV_READ_NETWORK_SCAN:
        return scanNetworks(s, static_cast<DevOperatorRecord**>(a), count);
    case DEV_READ_SIM_PHONEBOOK:
        return readPhonebook(s, static_cast<DevPhonebookRecord**>(a), count);
    case DEV_READ_SENT_REFERENCES:
        return readSentReferences(static_cast<const int32_t**>(a), count);
    }
    return DEV_ERR_NOT_SUPPORTED;
}

} // namespace

int devRead(CardSession& s, int cmd, void* a, void* b)
{
    if (!known(kReads, cmd))
        return DEV_ERR_NOT_SUPPORTED;
    // Every read needs a; only list reads also need b, and single-record reads ignore b.
    if (!a || (known(kListReads, cmd) && !b))
        return DEV_ERR_BAD_ARGUMENT;
    if (known(kListReads, cmd))
        return readList(s, cmd, a, static_cast<int*>(b));
    switch (cmd) {
    case DEV_READ_CARD_STATE:
        return readCardState(s, static_cast<DevCardStateRecord*>(a));
    case DEV_READ_IDENTITY:
        return readIdentity(s, static_cast<DevIdentityRecord*>(a));
    case DEV_READ_SIGNAL:
        return readSignal(s, static_cast<DevSignalRecord*>(a));
    case DEV_READ_REGISTRATION:
        return readRegistration(s, static_cast<DevRegistrationRecord*>(a));
    case DEV_READ_SERVICE_CENTRE:
        // Service centre and network numeric texts both go through readText, each with the pool
        // shown.
        return readText(s.serviceCentre(), cardResults().serviceCentre, static_cast<const DevChar**>(a));
    case DEV_READ_NOTIFICATIONS:
        return readNotifications(s, static_cast<DevNotificationRecord*>(a));
    case DEV_READ_SIM_PHONEBOOK_INFO:
        return readPhonebookInfo(s, static_cast<DevPhonebookInfoRecord*>(a));
    case DEV_READ_NETWORK_NUMERIC:
        return readText(s.networkNumeric(), cardResults().registration, static_cast<const DevChar**>(a));
    }
    return DEV_ERR_NOT_SUPPORTED;
}

int devWrite(CardSession& s, int cmd, void* a, int b)
{
    if (!known(kWrites, cmd))
        return DEV_ERR_NOT_SUPPORTED;
    // a may be null only when sending zero messages; b is used only as that message count.
    if (!a && !(cmd == DEV_WRITE_SEND_MESSAGES && b == 0))
        return DEV_ERR_BAD_ARGUMENT;
    switch (cmd) {
    case DEV_WRITE_DELETE_SIM_ENTRY:
        return deleteSimEntry(s, static_cast<const DevSimEntryRecord*>(a));
    case DEV_WRITE_SEND_MESSAGES:
        return sendMessages(s, static_cast<const DevMessageRecord*>(a), b);
    case DEV_WRITE_DIAL:
        return dial(s, static_cast<const DevDialRecord*>(a));
    case DEV_WRITE_SIM_ENTRY: {
        const auto* r = static_cast<const DevPhonebookRecord*>(a);
        // The phonebook record's position, name and number become the SIM contact to write.
        return s.writeSimContact({r->position, devText(r->name), devText(r->number)});
    }
    case DEV_WRITE_DELETE_MESSAGE:
        return deleteMessage(s, static_cast<const DevMessageRecord*>(a));
    case DEV_WRITE_SERVICE_CENTRE:
        // Here a is the UTF-16 text itself, not a record.
        return s.setServiceCentre(devText(static_cast<const DevChar*>(a)));
    case DEV_WRITE_USSD:
        return sendUssd(s, static_cast<DevUssdRecord*>(a));
    case DEV_WRITE_STORE_MESSAGE:
        return storeMessage(s, static_cast<const DevMessageRecord*>(a));
    }
    return DEV_ERR_NOT_SUPPORTED;
}

namespace {

// value is the input for the set commands and the output for the get commands.
int intSetting(CardSession& s, int cmd, int* value)
{
    switch (cmd) {
    case DEV_SET_NETWORK_ID:
        return s.selectNetwork(*value);
    case DEV_SET_FREQUENCY:
        return s.selectFrequency(*value);
    case DEV_GET_PIN_STATE:
        return readPinState(s, value);
    case DEV_SET_VALIDITY:
        return s.setValidity(*value);
    case DEV_GET_VALIDITY: {
        const CardReply<int> validity = s.validity();
        if (validity.ok())
            *value = validity.value;
        return validity.result;
    }
    case DEV_GET_READY_TO_SEND: {
        const CardReply<bool> ready = s.readyToSend();
        *value = ready.value ? 1 : 0;
        return ready.result;
    }
    }
    return DEV_ERR_NOT_SUPPORTED;
}

} // namespace

int devSystemSetting(CardSession& s, int cmd, void* arg)
{
    if (!known(kSettings, cmd))
        return DEV_ERR_NOT_SUPPORTED;
    // The commands in kSettingsWithoutArgument never read arg, so a null arg passes only for them.
    if (!arg && !known(kSettingsWithoutArgument, cmd))
        return DEV_ERR_BAD_ARGUMENT;
    switch (cmd) {
    case DEV_SET_REPORTS_ON:
    case DEV_SET_REPORTS_OFF:
        // Both report commands share one call, with the flag taken from which command came.
        return s.setDeliveryReports(cmd == DEV_SET_REPORTS_ON);
    case DEV_SET_NETWORK_AUTO:
        return s.selectNetworkAutomatically();
    case DEV_SET_PIN:
        return enterPin(s, static_cast<const char*>(arg));
    case DEV_GET_PUK_ATTEMPTS:
    case DEV_GET_PIN_ATTEMPTS:
        return readAttempts(s, cmd == DEV_GET_PUK_ATTEMPTS, static_cast<char**>(arg));
    case DEV_SET_PIN_REQUEST_OFF:
    case DEV_SET_PIN_REQUEST_ON:
        // arg is the PIN as Latin-1 text, for both switching the request on and switching it off.
        return s.setPinRequest(cmd == DEV_SET_PIN_REQUEST_ON, QString::fromLatin1(static_cast<const char*>(arg)));
    }
    // The six remaining kSettings commands (network id, frequency, PIN state, both validity
    // commands and ready-to-send) all take arg as an int*.
    return intSetting(s, cmd, static_cast<int*>(arg));
}
