/*
 * Sorts the lines a card sends into final result codes, unsolicited codes and plain information
 * lines, and turns a finished reply into a DevCommand result. atFinalResult first compares the
 * trimmed line with the bare words. It then looks for the +CME and +CMS ERROR forms on the
 * untrimmed line, and for MODEM ERROR followed by a number. atReplyPrefix gives the prefix that
 * AtReply::line looks for among a reply's lines.
 */
#include "AtResult.h"

#include "devcommand.h"

#include <cctype>

namespace {

// Only digits at the very start count, and only 1 to 6 of them. "25+CNUM" gives 25; "SIM busy" or
// a seven-digit run gives nothing, so toInt stays within int range.
std::optional<int> leadingNumber(QByteArrayView text)
{
    qsizetype digits = 0;
    while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits])))
        ++digits;
    if (digits == 0 || digits > 6)
        return std::nullopt;
    return text.first(digits).toByteArray().toInt();
}

// "+CME ERROR: <x>": a final result as soon as anything (a blank too) follows the colon.
std::optional<AtFinal> errorWithCode(QByteArrayView line, QByteArrayView prefix, AtStatus status)
{
    // A line exactly equal to the prefix is unfinished, so it is not final, while "+CME ERROR: "
    // with its trailing blank is final. A verbose text such as "SIM failure" is also final, with
    // code -1.
    if (!line.startsWith(prefix) || line.size() == prefix.size())
        return std::nullopt;
    const auto number = leadingNumber(line.sliced(prefix.size()).trimmed());
    return AtFinal{status, number.value_or(-1)};
}

constexpr const char* kUnsolicited[] = {"+CMTI:",  "+CMT:",  "+CDS:",   "+CDSI:",  "+CBM:",   "RING",
                                        "+CRING:", "+CLIP:", "+CREG:",  "+CGREG:", "+CEREG:", "+CUSD:",
                                        "+CIEV:",  "+CGEV:", "+ZDONR:", "+ZPASR:", "+ZUSIMR:"};

// Leading blanks and the line ends go; trailing blanks stay, they tell "+CME ERROR: " from "+CME ERROR:".
QByteArrayView withoutLineEnds(QByteArrayView raw)
{
    while (!raw.isEmpty() && (raw.front() == '\r' || raw.front() == '\n' || raw.front() == ' '))
        raw = raw.sliced(1);
    while (!raw.isEmpty() && (raw.back() == '\r' || raw.back() == '\n'))
        raw.chop(1);
    return raw;
}

} // namespace

int AtReply::result() const
{
    switch (status) {
    case AtStatus::Ok:
        return DEV_OK;
    case AtStatus::CmeError:
        // A positive CME number is passed through as the result. Code 0 becomes the phone-failure
        // fault, and -1 (verbose or missing) a card error.
        return code > 0 ? code : code == 0 ? DEV_ERR_PHONE_FAILURE : DEV_ERR_CARD_ERROR;
    case AtStatus::CmsError:
        // A CMS number n gives DEV_CMS_ERROR_BASE + n, so 330 gives the base plus 330; -1 gives a
        // card error.
        return code >= 0 ? DEV_CMS_ERROR_BASE + code : DEV_ERR_CARD_ERROR;
    case AtStatus::Error:
        return DEV_ERR_CARD_ERROR;
    case AtStatus::NoCarrier:
        return DEV_ERR_NO_CARRIER;
    case AtStatus::NotSupported:
        return DEV_ERR_NOT_SUPPORTED;
    case AtStatus::Timeout:
        return DEV_ERR_TIMEOUT;
    case AtStatus::Gone:
        return DEV_ERR_CARD_GONE;
    case AtStatus::Cancelled:
        return DEV_ERR_CANCELLED;
    }
    return DEV_ERR_CARD_ERROR;
}

QByteArray AtReply::line(QByteArrayView prefix) const
{
    for (const QByteArray& l : lines) {
        if (l.startsWith(prefix))
            return l;
    }
    return {};
}

std::optional<AtFinal> atFinalResult(QByteArrayView raw)
{
    const QByteArrayView line = raw.trimmed();
    if (line == "OK")
        return AtFinal{AtStatus::Ok};
    if (line == "ERROR")
        return AtFinal{AtStatus::Error};
    if (line == "COMMAND NOT SUPPORT")
        return AtFinal{AtStatus::NotSupported};
    if (line == "NO CARRIER" || line == "BUSY" || line == "NO ANSWER" || line == "NO DIALTONE")
        return AtFinal{AtStatus::NoCarrier};
    // The coded errors use the untrimmed line because trimming would turn the final "+CME ERROR: "
    // into the unfinished "+CME ERROR:".
    const QByteArrayView untrimmed = withoutLineEnds(raw);
    if (auto cme = errorWithCode(untrimmed, "+CME ERROR:", AtStatus::CmeError))
        return cme;
    if (auto cms = errorWithCode(untrimmed, "+CMS ERROR:", AtStatus::CmsError))
        return cms;
    if (line.startsWith("MODEM ERROR:")) {
        // 12 is the length of "MODEM ERROR:". Without a leading number, the line is not final.
        if (const auto n = leadingNumber(line.sliced(12).trimmed()))
            return AtFinal{AtStatus::Error, *n};
    }
    return std::nullopt;
}

bool atIsUnsolicited(QByteArrayView raw)
{
    const QByteArrayView line = raw.trimmed();
    if (line.startsWith('^'))
        return true;
    for (const char* prefix : kUnsolicited) {
        if (line.startsWith(prefix))
            return true;
    }
    return false;
}

bool atIsTwoLineUnsolicited(QByteArrayView raw)
{
    const QByteArrayView line = raw.trimmed();
    return line.startsWith("+CMT:") || line.startsWith("+CDS:") || line.startsWith("+CBM:");
}

QByteArray atReplyPrefix(QByteArrayView command)
{
    QByteArrayView c = command.trimmed();
    if (c.size() < 3 || !(c.startsWith("AT") || c.startsWith("at")))
        return {};
    c = c.sliced(2);
    if (c.isEmpty() || (c[0] != '+' && c[0] != '^'))
        return {};
    qsizetype end = 1;
    while (end < c.size() && (std::isalnum(static_cast<unsigned char>(c[end])) || c[end] == '_'))
        ++end;
    // The prefix ends at the first character that is not a letter, digit or '_', and is
    // upper-cased, so "at^cpin?" gives "^CPIN".
    return c.first(end).toByteArray().toUpper();
}
