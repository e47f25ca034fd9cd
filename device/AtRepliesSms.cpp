#include "AtFields.h"
#include "AtReplies.h"

namespace {

// No TPDU is longer than this (3GPP TS 23.040: a header and 140 octets of user data stay well below it); the
// card's <length> is outside input, and a larger one cannot describe a message.
constexpr int kMaxTpduOctets = 255;

// Hex digits a PDU needs: the service centre field (its length octet and that many octets) and the TPDU.
// -1 when the fields cannot describe a PDU.
int expectedHexDigits(const CmglEntry& e)
{
    const auto smsc = atInt(e.pdu.left(2), 16);
    if (!smsc || e.length < 0 || e.length > kMaxTpduOctets)
        return -1;
    return int(2 * (qint64(1) + *smsc + e.length));
}

void finish(CmglResult& result, std::optional<CmglEntry>& entry)
{
    if (!entry)
        return;
    const int expected = expectedHexDigits(*entry);
    if (expected < 0 || entry->pdu.size() < expected)
        result.errors.append(
            QStringLiteral("message %1: PDU shorter than its length %2").arg(entry->index).arg(entry->length));
    else
        entry->pdu.truncate(expected);
    result.entries.append(*entry);
    entry.reset();
}

} // namespace

// +CMGL: <index>,<stat>,[<alpha>],<length><CR><LF><pdu>
// +CMGL: <index>,<stat>,<length><CR><LF><pdu>          (cards that leave out <alpha>)
// The PDU may come on several lines when an unsolicited code was taken out of its middle; the lines are
// joined up to the service centre field plus <length> TPDU octets.
CmglResult parseCmgl(const QList<QByteArray>& lines)
{
    CmglResult result;
    std::optional<CmglEntry> entry;
    for (const QByteArray& line : lines) {
        if (const auto body = atBody(line, "+CMGL")) {
            finish(result, entry);
            const QList<QByteArray> f = atFields(*body);
            CmglEntry e{atIntOr(f, 0, -1), atIntOr(f, 1, -1), atIntOr(f, static_cast<int>(f.size()) - 1, -1), {}};
            if (f.size() < 3 || e.index < 0 || e.stat < 0 || e.length < 0)
                result.errors.append(QStringLiteral("unreadable +CMGL line: %1").arg(QString::fromLatin1(line)));
            else
                entry = e;
            continue;
        }
        if (entry && entry->pdu.size() < qMax(2, expectedHexDigits(*entry)))
            entry->pdu += line.trimmed();
    }
    finish(result, entry);
    return result;
}

// +CMGS: <mr>[,<ackpdu>]
std::optional<int> parseCmgs(QByteArrayView line)
{
    const auto body = atBody(line, "+CMGS");
    return body ? atInt(atFields(*body).value(0)) : std::nullopt;
}

// +CMTI: <mem>,<index>     +CDSI: <mem>,<index>
std::optional<StorageIndex> parseStorageIndex(QByteArrayView line, QByteArrayView prefix)
{
    const auto body = atBody(line, prefix);
    if (!body)
        return std::nullopt;
    const QList<QByteArray> f = atFields(*body);
    const auto index = atInt(f.value(1));
    if (f.size() < 2 || !index)
        return std::nullopt;
    return StorageIndex{f[0], *index};
}

// +CSCA: <sca>,<tosca>     <sca> in the card's character set (UCS2 hex, quoted or not)
std::optional<ServiceCentre> parseCsca(QByteArrayView line, bool ucs2)
{
    const auto body = atBody(line, "+CSCA");
    if (!body)
        return std::nullopt;
    const QList<QByteArray> f = atFields(*body);
    return ServiceCentre{atNumber(f.value(0), ucs2), atIntOr(f, 1, 129)};
}

// +CMGR: <stat>,[<alpha>],<length><CR><LF><pdu>    the fields of a +CMGL entry without its <index>
std::optional<CmglEntry> parseCmgr(const QList<QByteArray>& lines, int index)
{
    QList<QByteArray> listed;
    for (const QByteArray& line : lines) {
        const auto body = atBody(line, "+CMGR");
        listed.append(body ? "+CMGL: " + QByteArray::number(index) + ',' + *body : line);
    }
    const CmglResult result = parseCmgl(listed);
    if (result.entries.size() != 1 || !result.errors.isEmpty())
        return std::nullopt;
    return result.entries.first();
}
