// libFuzzer target: the command channel and the reply parsers on arbitrary bytes from the card. Every
// parser reads the input's lines as they stand; then the input is cut into reads at every 0xFF byte, the
// channel runs one command and one +CMGS over it, and every parser reads the lines that came back.
#include "AtChannel.h"
#include "AtReplies.h"
#include "ProcessState.h"

#include <deque>

namespace {

class BytesTransport final : public Transport
{
public:
    explicit BytesTransport(const QByteArray& input)
    {
        for (const QByteArray& chunk : input.split('\xff'))
            m_chunks.push_back(chunk);
    }
    bool write(const QByteArray&) override { return true; }
    QByteArray read(int timeoutMs, bool*) override
    {
        if (m_chunks.empty()) {
            m_now += timeoutMs;
            return {};
        }
        m_now += 1;
        const QByteArray chunk = m_chunks.front();
        m_chunks.pop_front();
        return chunk;
    }
    qint64 now() const { return m_now; }

private:
    std::deque<QByteArray> m_chunks;
    qint64 m_now = 0;
};

void parseAll(const QList<QByteArray>& lines)
{
    parseCmgl(lines);
    parseCpinr(lines);
    parseCopsList(lines, true);
    parseCpbr(lines, true);
    for (int form = 0; form <= static_cast<int>(PinCountForm::SimcomSpic); ++form)
        parseVendorPinCounts(static_cast<PinCountForm>(form), lines);
    for (const QByteArray& line : lines) {
        parseCpin(line);
        parseClck(line);
        parseCsq(line);
        parseCreg(line, "+CREG", true);
        parseCreg(line, "+CREG", false);
        parseCops(line, true);
        parseCsca(line, true);
        parseCusd(line);
        parseCmgs(line);
        parseStorageIndex(line, "+CMTI");
        parseCpbrRange(line);
        atFinalResult(line);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setSavingEnabled(false); // the channel logs; a fuzz run must not fill logs.txt in its folder
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QList<QByteArray> lines;
    for (const QByteArray& line : input.split('\n'))
        lines.append(line.trimmed());
    parseAll(lines);

    BytesTransport transport(input);
    AtChannel channel(transport, [&transport] { return transport.now(); });
    QList<QByteArray> heard;
    channel.addListener([&heard](const QByteArray& line, const QByteArray& pdu) { heard << line << pdu; });
    const AtReply reply = channel.command("AT+CMGL=4");
    parseAll(reply.lines);
    parseAll(heard);
    parseAll(channel.sendPdu("AT+CMGS=23", "0011").lines);
    return 0;
}
