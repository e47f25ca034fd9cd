// Throughput of the SMS PDU codec on one core: decoding the PDUs a full card storage holds, and encoding
// messages of one and of several parts. The goals: 1.5 million PDUs a second decoded, one million one-part
// GSM 7-bit messages a second encoded.
#include "SmsPdu.h"
#include "SmsSubmit.h"

#include <QElapsedTimer>

#include <cstdio>

namespace {

// Published PDUs of the three types and the three alphabets (see tests/device/data).
const char* const kPdus[] = {
    "07912143658709F1040B918100551512F20000111010214365000AE8329BFD4697D9EC37",
    "07919730071111F10414D04937BD2C7797E9D3E614000811309291024061080442043504410442",
    "07914306073011F0040B914316709807F2000880604290224080084E2D5174901A8BAF",
    "07912160130320F6440B916171056429F5000021405291651569320500034C0202E9E8301D44479741F0B09C3E0785E56590BCCC0ED3CB"
    "6410FD0D7ABBCBA0B0FB4D4797E52E10",
    "07914356060013F1065A098136397339F7219011700463802190117004638030",
    "002100098136397339F70008224F60597D4F60597D4F60597D4F60597D4F60597D4F60597D4F60597D4F60597D4F60",
};

// `goal`: the PDUs a second to reach, 0 for none; the ratio of the figure to it is printed.
template <typename F> void measure(const char* what, int rounds, int pdusPerRound, double goal, F&& round)
{
    long long sink = 0;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < rounds; ++i)
        sink += round();
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    const double rate = rounds * pdusPerRound / seconds;
    std::printf("%-52s %12.0f PDUs/s  (%d PDUs, checksum %lld)", what, rate, rounds * pdusPerRound, sink);
    if (goal > 0)
        std::printf("  %.2fx the goal of %.1fM/s", rate / goal, goal / 1e6);
    std::printf("\n");
}

} // namespace

int main()
{
    QList<QByteArray> pdus;
    for (const char* hex : kPdus)
        pdus.append(hex);
    const int n = static_cast<int>(pdus.size());
    measure("decode (hex, mixed types and alphabets)", 50000, n, 1.5e6, [&] {
        long long s = 0;
        for (const QByteArray& hex : pdus)
            s += decodePduHex(hex).pdu.text.size();
        return s;
    });
    const QString gsm(160, QLatin1Char('a'));
    measure("encode one-part GSM 7-bit (160 characters)", 100000, 1, 1e6, [&] {
        return encodeSubmitPdus({QStringLiteral("+8613800000000"), gsm}).parts.size();
    });
    const QString ucs2(70, QChar(0x4e2d));
    measure("encode one-part UCS2 (70 characters)", 100000, 1, 0, [&] {
        return encodeSubmitPdus({QStringLiteral("+8613800000000"), ucs2}).parts.size();
    });
    const QString longText(8000, QLatin1Char('x'));
    measure("encode 8000 GSM characters (53 parts)", 1000, 53, 0, [&] {
        return encodeSubmitPdus({QStringLiteral("+8613800000000"), longText}).parts.size();
    });
    return 0;
}
