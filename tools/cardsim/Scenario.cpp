/*
 * Reads a scenario text file line by line and writes each "key = value" into a SimCard or a
 * SimFaults. loadScenario keeps the current "[section argument]" header in one reused Line, so
 * each key belongs to the last header above it. apply routes the line by section to a handler, and
 * every handler returns false for an unknown key or a bad value, which stops loading with the
 * file, line number and text in `error`. Most handlers store the value before validating it, so a
 * rejected line can already have changed the card.
 */
#include "Scenario.h"

#include "SimCard.h"
#include "SimPort.h"

#include <QFile>
#include <QRegularExpression>

namespace {

// One "key = value" line of a section, with the section's name and optional argument ("message 3").
struct Line {
    // Set by the last header and kept until the next one; empty before any header, which apply
    // rejects.
    QString section;
    QString argument;
    QString key;
    QString value;
    // Counted for every physical line, blanks and comments included, so an error names the line as
    // the file shows it.
    int number;
};

// Writes `out` only when the text parses, so a failed parse leaves the field's previous value in
// place.
bool toInt(const QString& text, int& out)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (ok)
        out = value;
    return ok;
}

// The +CREG stat for a scenario word, or -1 for any other word, which applyNetwork turns into a
// rejected line; no word gives 4.
int registrationCode(const QString& word)
{
    static const QHash<QString, int> codes = {{QStringLiteral("none"), 0},
                                              {QStringLiteral("home"), 1},
                                              {QStringLiteral("searching"), 2},
                                              {QStringLiteral("denied"), 3},
                                              {QStringLiteral("roaming"), 5}};
    return codes.value(word, -1);
}

// -1 for an unknown word; applyOperator rejects anything not above 0.
int operatorStatus(const QString& word)
{
    static const QHash<QString, int> codes = {
        {QStringLiteral("available"), 1}, {QStringLiteral("current"), 2}, {QStringLiteral("forbidden"), 3}};
    return codes.value(word, -1);
}

bool applyCard(const Line& l, SimCard& card)
{
    // The plain text keys share one path: point at the field to overwrite, or null when the key is
    // none of them.
    QString* text = l.key == QLatin1String("manufacturer") ? &card.manufacturer
                    : l.key == QLatin1String("model")      ? &card.model
                    : l.key == QLatin1String("revision")   ? &card.revision
                    : l.key == QLatin1String("imei")       ? &card.imei
                    : l.key == QLatin1String("imsi")       ? &card.imsi
                    : l.key == QLatin1String("number")     ? &card.ownNumber
                    : l.key == QLatin1String("smsc")       ? &card.smsc
                                                           : nullptr;
    if (text) {
        *text = l.value;
        return true;
    }
    if (l.key == QLatin1String("signal"))
        return toInt(l.value, card.signal) && card.signal >= 0 && card.signal <= 31;
    if (l.key == QLatin1String("storage"))
        return toInt(l.value, card.storageSize) && card.storageSize > 0;
    if (l.key == QLatin1String("phonebook"))
        return toInt(l.value, card.phonebookSize) && card.phonebookSize > 0;
    if (l.key == QLatin1String("dial")) {
        card.dialResult = l.value.toUtf8();
        return true;
    }
    // Any integer, negative included, is taken for the two delay keys.
    if (l.key == QLatin1String("deliver_ms"))
        return toInt(l.value, card.deliverMs);
    if (l.key == QLatin1String("report_ms"))
        return toInt(l.value, card.reportMs);
    return false;
}

// The SIM's files: iccid (18 to 20 digits), spn (what fits EF_SPN: 16 GSM characters or 7 others, empty
// for none), emergency (up to five numbers of up to six digits, separated by commas).
bool applySimFile(const Line& l, SimCard& card)
{
    if (l.key == QLatin1String("iccid")) {
        static const QRegularExpression digits(QStringLiteral("^[0-9]{18,20}$"));
        card.iccid = l.value;
        // The ICCID is kept even when it is not 18 to 20 digits and the line is rejected.
        return digits.match(l.value).hasMatch();
    }
    if (l.key == QLatin1String("spn")) {
        card.spn = l.value;
        return encodeSpnName(l.value).has_value();
    }
    if (l.key == QLatin1String("emergency")) {
        static const QRegularExpression number(QStringLiteral("^[0-9]{1,6}$"));
        card.emergencyNumbers.clear();
        // Entries are trimmed and empty pieces skipped, so "112,,911" gives two numbers; the first
        // entry that is not 1 to 6 digits rejects the line, and a sixth valid one fails the count
        // check below.
        for (const QString& entry : l.value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            card.emergencyNumbers.append(entry.trimmed());
            if (!number.match(entry.trimmed()).hasMatch())
                return false;
        }
        return card.emergencyNumbers.size() <= 5;
    }
    return false;
}

bool applySim(const Line& l, SimCard& card)
{
    if (l.key == QLatin1String("pin"))
        card.pin = l.value;
    else if (l.key == QLatin1String("puk"))
        card.puk = l.value;
    else if (l.key == QLatin1String("pin_enabled"))
        card.pinEnabled = l.value == QLatin1String("1");
    else if (l.key == QLatin1String("pin_attempts"))
        return toInt(l.value, card.pinLeft) && card.pinLeft >= 0 && card.pinLeft <= 3;
    else if (l.key == QLatin1String("puk_attempts"))
        return toInt(l.value, card.pukLeft) && card.pukLeft >= 0 && card.pukLeft <= 10;
    else if (l.key == QLatin1String("busy_seconds"))
        return toInt(l.value, card.busySeconds);
    else
        return applySimFile(l, card);
    // Reached only by pin, puk and pin_enabled, which accept any value.
    return true;
}

bool applyNetwork(const Line& l, SimCard& card)
{
    if (l.key == QLatin1String("registration")) {
        card.registration = registrationCode(l.value);
        return card.registration >= 0;
    }
    if (l.key == QLatin1String("scan_ms"))
        return toInt(l.value, card.scanMs);
    if (l.key == QLatin1String("apn")) {
        card.apn = l.value;
        return true;
    }
    if (l.key == QLatin1String("ussd")) {
        card.ussdReply = l.value;
        return true;
    }
    // ussd_reply.<request> = <status>:<text>, e.g. "ussd_reply.*123# = 1:1 Data 2 Voice" and "ussd_reply.1 = 0:Done"
    if (l.key.startsWith(QLatin1String("ussd_reply."))) {
        // Splits at the first colon, so the text may hold colons: "1:Pick 1:Yes" gives status 1
        // and text "Pick 1:Yes".
        const qsizetype colon = l.value.indexOf(u':');
        bool ok = false;
        const int status = l.value.left(colon).toInt(&ok);
        // Without a colon left(-1) is the whole value, which can still parse as a number, so the
        // colon is checked as well as `ok`.
        if (colon < 0 || !ok)
            return false;
        // 11 is the length of "ussd_reply."; a repeated request replaces its earlier reply in the
        // map.
        card.ussdReplies.insert(l.key.mid(11), {status, l.value.mid(colon + 1)});
        return true;
    }
    if (l.key == QLatin1String("ussd_ucs2")) {
        card.ussdUcs2 = l.value == QLatin1String("1");
        return true;
    }
    return false;
}

bool applyOperator(const Line& l, SimCard& card)
{
    // The section argument is the numeric id, so lines with the same id, even in separate
    // sections, update one entry.
    auto it = std::find_if(card.operators.begin(), card.operators.end(),
                           [&l](const SimOperator& op) { return op.numeric == l.argument; });
    if (it == card.operators.end()) {
        // A new operator starts with all three names set to its id, status 1 and act 2 until later
        // keys change them.
        card.operators.append(SimOperator{l.argument, l.argument, l.argument, 1, 2});
        it = card.operators.end() - 1;
    }
    if (l.key == QLatin1String("long"))
        it->longName = l.value;
    else if (l.key == QLatin1String("short"))
        it->shortName = l.value;
    else if (l.key == QLatin1String("status"))
        return (it->status = operatorStatus(l.value)) > 0;
    else if (l.key == QLatin1String("act"))
        return toInt(l.value, it->act);
    else
        return false;
    return true;
}

// Finds the record with this index or appends a default one carrying it, so every line naming an
// index fills in the same record; records stay in first-seen order, not index order.
template <typename Record> Record& recordAt(QList<Record>& list, int index)
{
    for (Record& r : list) {
        if (r.index == index)
            return r;
    }
    Record fresh;
    fresh.index = index;
    list.append(fresh);
    return list.last();
}

bool applyMessage(const Line& l, SimCard& card)
{
    int index = 0;
    // Only a positive integer argument is taken: "[message 0]" or "[message x]" rejects every line
    // under it.
    if (!toInt(l.argument, index) || index < 1)
        return false;
    SimMessage& message = recordAt(card.messages, index);
    if (l.key == QLatin1String("stat"))
        return toInt(l.value, message.stat) && message.stat >= 0 && message.stat <= 3;
    if (l.key == QLatin1String("pdu")) {
        static const QRegularExpression hex(QStringLiteral("^([0-9A-Fa-f]{2})+$"));
        // Stored upper-cased; the check wants whole hex byte pairs, so "0a1" fails and "0a1B"
        // passes.
        message.pdu = l.value.toLatin1().toUpper();
        return hex.match(l.value).hasMatch();
    }
    return false;
}

bool applyContact(const Line& l, SimCard& card)
{
    int index = 0;
    if (!toInt(l.argument, index) || index < 1)
        return false;
    SimContact& contact = recordAt(card.contacts, index);
    if (l.key == QLatin1String("number")) {
        contact.number = l.value;
        // 145 is the international type of address (a number starting "+"), 129 the unknown one.
        contact.type = l.value.startsWith(QLatin1Char('+')) ? 145 : 129;
    } else if (l.key == QLatin1String("name")) {
        contact.name = l.value;
    } else {
        return false;
    }
    return true;
}

bool apply(const Line& l, SimCard& card, SimFaults& faults)
{
    if (l.section == QLatin1String("card"))
        return applyCard(l, card);
    if (l.section == QLatin1String("sim"))
        return applySim(l, card);
    if (l.section == QLatin1String("network"))
        return applyNetwork(l, card);
    if (l.section == QLatin1String("operator"))
        return applyOperator(l, card);
    if (l.section == QLatin1String("message"))
        return applyMessage(l, card);
    if (l.section == QLatin1String("contact"))
        return applyContact(l, card);
    if (l.section == QLatin1String("faults"))
        return applyFault(l.value.isEmpty() ? l.key : l.key + QLatin1Char('=') + l.value, card, faults);
    return false;
}

} // namespace

bool applyFault(const QString& sw, SimCard& card, SimFaults& faults)
{
    const QString name = sw.section(QLatin1Char('='), 0, 0).trimmed();
    const QString value = sw.section(QLatin1Char('='), 1).trimmed();
    int number = 0;
    // "=off" switches a fault with a number (slow=MS, flood=MS, ...) off as "=0" does.
    const bool off = value == QLatin1String("off");
    // "off" leaves number 0, so "slow=off" acts as "slow=0"; a negative or non-numeric value for
    // slow, flood, vanish or busy falls to the last else and fails.
    const bool hasNumber = off || (toInt(value, number) && number >= 0);
    // The on/off switches never fail on their value: anything but empty, "1" or "on", "0" and
    // "off" included, switches them off.
    const bool on = value.isEmpty() || value == QLatin1String("1") || value == QLatin1String("on");
    if (name == QLatin1String("noreply"))
        faults.noReply = on;
    else if (name == QLatin1String("garbage"))
        faults.garbage = on;
    else if (name == QLatin1String("slow") && hasNumber)
        faults.slowMs = number;
    else if (name == QLatin1String("flood") && hasNumber)
        faults.floodMs = number;
    else if (name == QLatin1String("vanish") && hasNumber)
        faults.vanishAfter = number;
    else if (name == QLatin1String("busy") && hasNumber)
        card.busySeconds = number;
    else if (name == QLatin1String("empty321"))
        card.quirks.emptyStoreError = on;
    else if (name == QLatin1String("creg_mode1"))
        card.quirks.reportModeOne = on;
    else if (name == QLatin1String("cops_noname"))
        card.quirks.copsWithoutName = on;
    else if (name == QLatin1String("at_error"))
        card.quirks.bareAtError = on;
    else if (name == QLatin1String("cpinr_nopuk"))
        card.quirks.cpinrWithoutPuk = on;
    else if (name == QLatin1String("ussd4"))
        card.quirks.ussdNotSupported = on;
    else if (name == QLatin1String("ussd5"))
        card.quirks.ussdTimeout = on;
    else if (name == QLatin1String("cmgl_nomode"))
        card.quirks.cmglWithoutMode = on;
    else if (name == QLatin1String("no_cmti"))
        card.quirks.announcesNothing = on;
    else if (name == QLatin1String("cdsi"))
        card.quirks.storesReports = on;
    else
        return false;
    return true;
}

bool loadScenario(const QString& path, SimCard& card, SimFaults& faults, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    // Zero-initialised so the section starts empty and the line count at 0.
    Line line{};
    while (!file.atEnd()) {
        ++line.number;
        const QString text = QString::fromUtf8(file.readLine()).trimmed();
        if (text.isEmpty() || text.startsWith(QLatin1Char('#')))
            continue;
        // "[operator 46000]" gives section "operator" and argument "46000"; extra spaces before
        // the argument are trimmed off.
        if (text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']'))) {
            const QString inner = text.mid(1, text.size() - 2).trimmed();
            line.section = inner.section(QLatin1Char(' '), 0, 0);
            line.argument = inner.section(QLatin1Char(' '), 1).trimmed();
            continue;
        }
        // A line without '=' is a bare key with an empty value, which [faults] reads as switched
        // on.
        const qsizetype eq = text.indexOf(QLatin1Char('='));
        line.key = (eq < 0 ? text : text.left(eq)).trimmed();
        line.value = eq < 0 ? QString() : text.mid(eq + 1).trimmed();
        // The first rejected line ends loading; the lines before it stay applied.
        if (!apply(line, card, faults)) {
            *error =
                QStringLiteral("%1:%2: cannot use \"%3\" in [%4]").arg(path).arg(line.number).arg(text, line.section);
            return false;
        }
    }
    return true;
}
