// The SIM: PIN and PUK (+CPIN, +CPINR, ^CPIN, +CLCK, +CPWD) and its phone book (+CSCS, +CPBS, +CPBR, +CPBW).
#include "SimCard.h"

QString SimCard::pinStateText() const
{
    switch (simState) {
    case SimState::Ready:
        return QStringLiteral("READY");
    case SimState::NeedPin:
        return QStringLiteral("SIM PIN");
    case SimState::NeedPuk:
        return QStringLiteral("SIM PUK");
    // A blocked SIM answers with the same text as one that waits for its PUK, so +CPIN? cannot
    // tell the two apart; pinCommand sets the blocked state apart by answering error 13 to every
    // other command.
    case SimState::Blocked:
        return QStringLiteral("SIM PUK");
    }
    return {};
}

// A wrong PIN costs one attempt; the third wrong one blocks the PIN and the SIM asks for the PUK.
bool SimCard::checkPin(const QString& code)
{
    // A right PIN gives back all three attempts. This method never sets the state to Ready; each
    // caller does that itself when it needs to.
    if (code == pin) {
        pinLeft = 3;
        return true;
    }
    // Clamped at zero so +CPINR and ^CPIN never show a negative count. For example, pinLeft 1 and
    // a wrong PIN gives 0 and the NeedPuk state, even when the wrong PIN came through +CLCK or
    // +CPWD on a ready SIM.
    if (--pinLeft <= 0) {
        pinLeft = 0;
        simState = SimState::NeedPuk;
    }
    return false;
}

// Ten wrong PUKs block the SIM for good.
bool SimCard::checkPuk(const QString& code)
{
    // The PUK also resets pinLeft, because after a PUK the PIN starts with its full three attempts
    // again.
    if (code == puk) {
        pukLeft = 10;
        pinLeft = 3;
        return true;
    }
    if (--pukLeft <= 0) {
        pukLeft = 0;
        simState = SimState::Blocked;
    }
    return false;
}

SimReply SimCard::pinCommand(const QByteArray& name, char kind, const Args& args)
{
    // For busySeconds after start, every command here answers error 14, whatever its kind.
    if (m_sinceStart.elapsed() < qint64(busySeconds) * 1000)
        return cmeError(14);
    // Once blocked, only the two status queries still answer.
    if (simState == SimState::Blocked && name != "+CPINR" && name != "^CPIN")
        return cmeError(13);
    if (name == "+CPIN")
        return cpin(kind, args);
    if (name == "+CLCK")
        return clck(kind, args);
    if (name == "+CPWD")
        return cpwd(args);
    SimReply reply;
    if (name == "+CPINR") {
        reply.lines = {"+CPINR: SIM PIN," + QByteArray::number(pinLeft) + ",3"};
        // The quirk leaves only the PIN line. The PIN2 and PUK2 counts are fixed, as the card
        // keeps no second PIN.
        if (!quirks.cpinrWithoutPuk)
            reply.lines += {"+CPINR: SIM PUK," + QByteArray::number(pukLeft) + ",10", "+CPINR: SIM PIN2,3,3",
                            "+CPINR: SIM PUK2,10,10"};
        return reply;
    }
    // ^CPIN: <code>,[<times>],<puk_times>,<pin_times>,<puk2_times>,<pin2_times>
    const QByteArray times = simState == SimState::NeedPin   ? QByteArray::number(pinLeft)
                             : simState == SimState::NeedPuk ? QByteArray::number(pukLeft)
                                                             : QByteArray();
    // Example: NeedPin with two PIN tries and ten PUK tries left gives "^CPIN: SIM
    // PIN,2,10,2,10,3". When the state is Ready or Blocked, the <times> field is empty.
    reply.lines = {"^CPIN: " + pinStateText().toUtf8() + "," + times + "," + QByteArray::number(pukLeft) + "," +
                   QByteArray::number(pinLeft) + ",10,3"};
    return reply;
}

SimReply SimCard::cpin(char kind, const Args& args)
{
    SimReply reply;
    if (kind == '?') {
        reply.lines = {"+CPIN: " + pinStateText().toUtf8()};
        return reply;
    }
    if (kind != '=' || args.isEmpty())
        return cmeError(4);
    if (simState == SimState::NeedPin) {
        // The third wrong PIN answers 12 (PUK required) instead of 16 (incorrect password).
        if (!checkPin(unquote(args[0])))
            return cmeError(simState == SimState::NeedPuk ? 12 : 16);
        simState = SimState::Ready;
        return reply;
    }
    if (simState == SimState::NeedPuk) {
        // The PUK form needs both the PUK and the new PIN. With only one argument, the answer is
        // 12 and no PUK attempt is used.
        if (args.size() < 2)
            return cmeError(12);
        if (!checkPuk(unquote(args[0])))
            return cmeError(simState == SimState::Blocked ? 13 : 16);
        pin = unquote(args[1]);
        simState = SimState::Ready;
        return reply;
    }
    // Only the Ready state gets here, because a blocked SIM was already turned away in pinCommand.
    return cmeError(3); // no code is asked for
}

SimReply SimCard::clck(char kind, const Args& args)
{
    SimReply reply;
    if (kind == 't') {
        reply.lines = {"+CLCK: (\"SC\")"};
        return reply;
    }
    if (args.size() < 2 || unquote(args[0]) != QLatin1String("SC"))
        return cmeError(4);
    if (const auto error = simNotReady(false))
        return cmeError(*error);
    const int mode = args[1].toInt();
    // A query needs no password. Setting or clearing the lock with mode 0 or 1 needs the PIN and
    // uses an attempt on a wrong one.
    if (mode == 2) {
        reply.lines = {"+CLCK: " + QByteArray(pinEnabled ? "1" : "0")};
        return reply;
    }
    if (args.size() < 3 || (mode != 0 && mode != 1))
        return cmeError(4);
    if (!checkPin(unquote(args[2])))
        return cmeError(simState == SimState::NeedPuk ? 12 : 16);
    // Only the flag changes here; simState stays as it is.
    pinEnabled = mode == 1;
    return reply;
}

SimReply SimCard::cpwd(const Args& args)
{
    if (args.size() < 3 || unquote(args[0]) != QLatin1String("SC"))
        return cmeError(4);
    if (const auto error = simNotReady(false))
        return cmeError(*error);
    // A wrong old PIN uses an attempt here too, and the new PIN is only stored once the old one
    // matched.
    if (!checkPin(unquote(args[1])))
        return cmeError(simState == SimState::NeedPuk ? 12 : 16);
    pin = unquote(args[2]);
    return {};
}

SimReply SimCard::phonebookCommand(const QByteArray& name, char kind, const Args& args)
{
    SimReply reply;
    // +CSCS answers before the SIM check, so the character set can be chosen before the PIN is
    // given.
    if (name == "+CSCS") {
        if (kind == '?')
            reply.lines = {"+CSCS: \"" + m_charset.toUtf8() + "\""};
        else if (kind == 't')
            reply.lines = {"+CSCS: (\"IRA\",\"GSM\",\"UCS2\")"};
        else if (kind == '=') {
            const QString set = unquote(args.value(0));
            if (set != QLatin1String("IRA") && set != QLatin1String("GSM") && set != QLatin1String("UCS2"))
                return cmeError(4);
            m_charset = set;
        }
        return reply;
    }
    if (const auto error = simNotReady(false))
        return cmeError(*error);
    if (name == "+CPBS") {
        if (kind == '?')
            reply.lines = {"+CPBS: \"SM\"," + QByteArray::number(contacts.size()) + "," +
                           QByteArray::number(phonebookSize)};
        else if (kind == 't')
            reply.lines = {"+CPBS: (\"SM\")"};
        else if (kind == '=' && unquote(args.value(0)) != QLatin1String("SM"))
            return cmeError(4);
        return reply;
    }
    // The test command passes no arguments, and cpbr answers an empty list with the index range.
    if (name == "+CPBR")
        return cpbr(kind == 't' ? Args{} : args);
    return cpbw(args);
}

SimReply SimCard::cpbr(const Args& args)
{
    SimReply reply;
    if (args.isEmpty()) {
        // 40 and 14 are the longest number and text; cpbw enforces the 14 for names.
        reply.lines = {"+CPBR: (1-" + QByteArray::number(phonebookSize) + "),40,14"};
        return reply;
    }
    const int first = args[0].toInt();
    const int last = args.size() > 1 ? args[1].toInt() : first;
    // For example, +CPBR=3,1 or an index above phonebookSize gives error 21 (invalid index).
    if (first < 1 || last > phonebookSize || last < first)
        return cmeError(21);
    for (const SimContact& contact : contacts) {
        if (contact.index >= first && contact.index <= last)
            reply.lines.append("+CPBR: " + QByteArray::number(contact.index) + ",\"" + encodeText(contact.number) +
                               "\"," + QByteArray::number(contact.type) + ",\"" + encodeText(contact.name) + "\"");
    }
    // An empty single index is error 22 (not found), while an empty range is a bare OK.
    if (reply.lines.isEmpty() && first == last)
        return cmeError(22);
    return reply;
}

SimReply SimCard::cpbw(const Args& args)
{
    if (args.isEmpty())
        return cmeError(4);
    // An empty index means the first free slot.
    int index = args[0].isEmpty() ? 0 : args[0].toInt();
    if (index < 0 || index > phonebookSize)
        return cmeError(21);
    if (index == 0) {
        // For example, with entries at 1, 2 and 4, the loop stops at 3.
        for (index = 1; index <= phonebookSize; ++index) {
            const bool used = std::any_of(contacts.begin(), contacts.end(),
                                          [index](const SimContact& c) { return c.index == index; });
            if (!used)
                break;
        }
        // Every slot is taken: error 20 (memory full).
        if (index > phonebookSize)
            return cmeError(20);
    }
    // A missing or empty number deletes the entry at this index instead of writing one.
    const bool writing = args.size() >= 2 && !decodeText(args[1]).isEmpty();
    SimContact contact;
    if (writing) {
        contact.index = index;
        contact.number = decodeText(args[1]);
        contact.type = args.value(2).isEmpty() ? 129 : args.value(2).toInt();
        contact.name = decodeText(args.value(3));
        // The name is checked before anything is removed, so a too-long name leaves the old entry
        // in place.
        if (contact.name.size() > 14)
            return cmeError(24);
    }
    // Removing before appending keeps each index in at most one entry, which is how an overwrite
    // works.
    contacts.removeIf([index](const SimContact& c) { return c.index == index; });
    if (writing) {
        contacts.append(contact);
        // Sorted by index so that +CPBR lists entries in ascending order.
        std::sort(contacts.begin(), contacts.end(),
                  [](const SimContact& a, const SimContact& b) { return a.index < b.index; });
    }
    return {};
}
