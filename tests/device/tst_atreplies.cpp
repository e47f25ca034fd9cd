/*
 * Checks the free functions that turn reply lines into values, using replies whose shapes differ
 * from the standard form. The differences include missing or extra blanks, quoted and unquoted
 * fields, zero padding, fields added or left out, and UCS2 hex where plain text is usual. Each
 * data function lists input lines and expected fields. Its test slot calls one parser and compares
 * a flattened view of the result, where -1 stands for a field left unknown. Lines go straight to
 * the parsers, so no channel or transport is involved.
 */
#include "AtReplies.h"
#include "AtResult.h"

#include <QTest>

// The reply parsers against replies of real cards as recorded in public test suites.
class tst_atreplies : public QObject
{
    Q_OBJECT
private slots:
    void replyPrefix_data();
    void replyPrefix();
    void cpin_data();
    void cpin();
    void pinCounters_data();
    void pinCounters();
    void cmgl_data();
    void cmgl();
    void csq_data();
    void csq();
    void creg_data();
    void creg();
    void registrationReply_data();
    void registrationReply();
    void cops();
    void copsList_data();
    void copsList();
    void cpbr_data();
    void cpbr();
    void csca_data();
    void csca();
    void cusd_data();
    void cusd();
    void smallForms();
};

using Lines = QList<QByteArray>;
// cpin_data uses std::optional<SimLock> as a column type, which needs this registration.
Q_DECLARE_METATYPE(std::optional<SimLock>)

void tst_atreplies::replyPrefix_data()
{
    // The prefix is the command name after AT, with its + or ^ kept, ending before '=' or '?'. A
    // basic command such as ATE0 has none.
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("prefix");
    QTest::newRow("query") << QByteArray("AT+CPIN?") << QByteArray("+CPIN");
    QTest::newRow("set with arguments") << QByteArray("AT+CLCK=\"SC\",2") << QByteArray("+CLCK");
    QTest::newRow("vendor") << QByteArray("AT^CPIN?") << QByteArray("^CPIN");
    QTest::newRow("no prefix for basic commands") << QByteArray("ATE0") << QByteArray();
}

void tst_atreplies::replyPrefix()
{
    QFETCH(QByteArray, command);
    QTEST(atReplyPrefix(command), "prefix");
}

void tst_atreplies::cpin_data()
{
    // Quotes and a missing +CPIN: prefix are tolerated. SIM PUK2 must not be read as SIM PUK, and
    // an empty state gives no value.
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<std::optional<SimLock>>("lock");
    QTest::newRow("READY") << QByteArray("+CPIN: READY") << std::optional(SimLock::Ready);
    QTest::newRow("SIM PIN") << QByteArray("+CPIN: SIM PIN") << std::optional(SimLock::SimPin);
    QTest::newRow("SIM PUK2 is not SIM PUK") << QByteArray("+CPIN: SIM PUK2") << std::optional(SimLock::SimPuk2);
    QTest::newRow("quoted (Motorola)") << QByteArray("+CPIN: \"SIM PIN\"") << std::optional(SimLock::SimPin);
    QTest::newRow("network personalisation") << QByteArray("+CPIN: PH-NET PIN") << std::optional(SimLock::NetworkPin);
    QTest::newRow("without prefix, leading blanks") << QByteArray("   SIM PUK") << std::optional(SimLock::SimPuk);
    QTest::newRow("empty") << QByteArray("+CPIN: ") << std::optional<SimLock>();
}

void tst_atreplies::cpin()
{
    QFETCH(QByteArray, line);
    QTEST(parseCpin(line), "lock");
}

void tst_atreplies::pinCounters_data()
{
    QTest::addColumn<int>("form"); // -1 = +CPINR
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<QList<int>>("counts"); // pin, puk, pin2, puk2
    // Each +CPINR line gives the first number after its code. +CPINRE lines are skipped, and a
    // code that is not reported keeps -1.
    QTest::newRow("+CPINR, one line per code, +CPINRE ignored")
        << -1 << Lines{"+CPINR: SIM PIN,3,3", "+CPINR: SIM PUK,10,10", "+CPINRE: PH-SIM PIN,2", "+CPINR: SIM PIN2,2,3"}
        << QList<int>{3, 10, 2, -1};
    QTest::newRow("+CPINR with the PIN alone: no PUK count")
        << -1 << Lines{"+CPINR: SIM PIN,2,3"} << QList<int>{2, -1, -1, -1};
    QTest::newRow("+CPINR quoted codes, no default count")
        << -1 << Lines{"+CPINR: \"SIM PIN\",3", "+CPINR: \"SIM PUK\",9"} << QList<int>{3, 9, -1, -1};
    // ^CPIN carries the code, an optional field, then puk, pin, puk2, pin2. So READY,,10,3,10,3
    // gives pin 3, puk 10, pin2 3, puk2 10.
    QTest::newRow("Huawei ^CPIN: READY with empty times")
        << int(PinCountForm::HuaweiCpin) << Lines{"^CPIN: READY,,10,3,10,3"} << QList<int>{3, 10, 3, 10};
    QTest::newRow("Huawei ^CPIN: SIM PIN")
        << int(PinCountForm::HuaweiCpin) << Lines{"^CPIN: SIM PIN,2,10,2,9,3"} << QList<int>{2, 10, 3, 9};
    QTest::newRow("ZTE +ZPINPUK") << int(PinCountForm::ZtePinPuk) << Lines{"+ZPINPUK: 3,10"}
                                  << QList<int>{3, 10, -1, -1};
    // +CPINC lists pin, pin2, puk, puk2, so 2,3,10,9 is reordered to 2,10,3,9.
    QTest::newRow("Sierra +CPINC order pin,pin2,puk,puk2")
        << int(PinCountForm::SierraCpinc) << Lines{"+CPINC: 2,3,10,9"} << QList<int>{2, 10, 3, 9};
    // +UPINCNT has the same order: 0,3,5,5 becomes pin 0, puk 5, pin2 3, puk2 5.
    QTest::newRow("u-blox +UPINCNT") << int(PinCountForm::UbloxUpincnt) << Lines{"+UPINCNT: 0,3,5,5"}
                                     << QList<int>{0, 5, 3, 5};
    // Only the "SC" line fills pin and puk. The "P2" line does not fill pin2 or puk2, which stay
    // -1.
    QTest::newRow("Quectel +QPINC SC line")
        << int(PinCountForm::QuectelQpinc) << Lines{"+QPINC: \"SC\",3,10", "+QPINC: \"P2\",3,10"}
        << QList<int>{3, 10, -1, -1};
    QTest::newRow("SIMCom +SPIC order pin,puk,pin2,puk2")
        << int(PinCountForm::SimcomSpic) << Lines{"+SPIC: 3,10,2,9"} << QList<int>{3, 10, 2, 9};
}

void tst_atreplies::pinCounters()
{
    QFETCH(int, form);
    QFETCH(Lines, lines);
    QFETCH(QList<int>, counts);
    // Rows with a negative form go to parseCpinr. The others cast the form back to PinCountForm,
    // and value_or keeps an empty result from being dereferenced.
    const PinCounts c = form < 0 ? parseCpinr(lines)
                                 : parseVendorPinCounts(static_cast<PinCountForm>(form), lines).value_or(PinCounts{});
    QCOMPARE((QList<int>{c.pin, c.puk, c.pin2, c.puk2}), counts);
    // A reply with just OK carries no counters, so each vendor form must return no value rather
    // than a set of counts.
    if (form >= 0)
        QVERIFY(!parseVendorPinCounts(static_cast<PinCountForm>(form), {"OK"}).has_value());
}

void tst_atreplies::cmgl_data()
{
    // Entries are flattened into index, stat, length triples, and errors counts the problems
    // reported. Some rows show that a faulty record can still come back as an entry.
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<QList<int>>("indexStatLength");
    QTest::addColumn<Lines>("pdus");
    QTest::addColumn<int>("errors");
    const QByteArray hello = "07912143658709F1040B918100551512F20000111010214365000AE8329BFD4697D9EC37";
    QTest::newRow("empty storage") << Lines{} << QList<int>{} << Lines{} << 0;
    QTest::newRow("two records") << Lines{"+CMGL: 0,1,,28", hello, "+CMGL: 1,0,,28", hello}
                                 << QList<int>{0, 1, 28, 1, 0, 28} << Lines{hello, hello} << 0;
    QTest::newRow("alpha as empty quotes, no blank after the colon")
        << Lines{"+CMGL:1,0,\"\",28", hello} << QList<int>{1, 0, 28} << Lines{hello} << 0;
    QTest::newRow("Pantech: three fields, no alpha")
        << Lines{"+CMGL: 17,3,28", hello} << QList<int>{17, 3, 28} << Lines{hello} << 0;
    // A PDU broken over two lines is joined back into one.
    QTest::newRow("PDU in two halves is joined")
        << Lines{"+CMGL: 11,0,,28", hello.left(30), hello.mid(30)} << QList<int>{11, 0, 28} << Lines{hello} << 0;
    // The second record's PDU is shorter than its length asks for. It is kept as received, and one
    // error is reported.
    QTest::newRow("last record cut short is reported")
        << Lines{"+CMGL: 0,1,,28", hello, "+CMGL: 2,1,,28", hello.left(20)} << QList<int>{0, 1, 28, 2, 1, 28}
        << Lines{hello, hello.left(20)} << 1;
    // An unreadable header is reported and yields no entry, and the PDU line after it does not
    // become one either.
    QTest::newRow("garbled header is reported") << Lines{"+CMGL: x", hello} << QList<int>{} << Lines{} << 1;
    // A length of 1073741823 once overflowed the count of hex digits it asks for.
    QTest::newRow("a length no PDU can have is reported, not computed")
        << Lines{"+CMGL: 1,0,,1073741823", "00"} << QList<int>{1, 0, 1073741823} << Lines{"00"} << 1;
    // Even the largest int length is kept in the entry, while the record is reported as one error.
    QTest::newRow("the largest length a card may give")
        << Lines{"+CMGL: 1,0,,2147483647", hello} << QList<int>{1, 0, 2147483647} << Lines{hello} << 1;
}

void tst_atreplies::cmgl()
{
    QFETCH(Lines, lines);
    QFETCH(QList<int>, indexStatLength);
    QFETCH(Lines, pdus);
    QFETCH(int, errors);
    const CmglResult r = parseCmgl(lines);
    QList<int> got;
    Lines gotPdus;
    for (const CmglEntry& e : r.entries) {
        // Three values per entry, so the expected list's size is three times the number of
        // records.
        got << e.index << e.stat << e.length;
        gotPdus << e.pdu;
    }
    QCOMPARE(got, indexStatLength);
    QCOMPARE(gotPdus, pdus);
    QCOMPARE(r.errors.size(), errors);
}

void tst_atreplies::csq_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("rssi");
    QTest::addColumn<int>("dbm");
    // dBm is -113 + 2 × rssi: 18 gives -77, 4 gives -105 and 31 gives -51. 99 means unknown, and
    // dbm() gives 0 for it.
    QTest::newRow("18 is -77 dBm") << QByteArray("+CSQ: 18,99") << 18 << -77;
    QTest::newRow("no blank after the colon") << QByteArray("+CSQ:4,0") << 4 << -105;
    QTest::newRow("unknown") << QByteArray("+CSQ: 99,99") << 99 << 0;
    // Leading zeros are read as decimal digits, so 031 is 31.
    QTest::newRow("zero padded (Motorola)") << QByteArray("+CSQ: 031,000") << 31 << -51;
    // Empty fields give no value at all, which the slot turns into rssi -1 and dbm 0.
    QTest::newRow("garbage") << QByteArray("+CSQ: ,") << -1 << 0;
}

void tst_atreplies::csq()
{
    QFETCH(QByteArray, line);
    const auto q = parseCsq(line);
    QTEST(q ? q->rssi : -1, "rssi");
    QTEST(q ? q->dbm() : 0, "dbm");
}

void tst_atreplies::creg_data()
{
    // The third column is the flag passed to parseCreg. The rows show that the field shapes decide
    // the form where they can, and the flag settles only the shape both forms share, 2,0,00,0
    // below.
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("solicited");
    QTest::addColumn<QList<int>>("stateLacCiAct");
    // With the flag set, two bare numbers are <n>,<stat>, so state is 3. The lone 3 in the next
    // row is <stat> itself.
    QTest::newRow("solicited denied") << QByteArray("+CREG: 1,3") << true << QList<int>{3, -1, -1, -1};
    QTest::newRow("unsolicited denied") << QByteArray("+CREG: 3") << false << QList<int>{3, -1, -1, -1};
    // LAC and cell id are read as hex whether quoted or not. A missing or unreadable one is -1, as
    // is a missing access technology.
    QTest::newRow("Sierra unquoted hex") << QByteArray("+CREG: 1,1,84CD,00D30173") << true
                                         << QList<int>{1, 0x84CD, 0xD30173, -1};
    QTest::newRow("quoted with leading zeros")
        << QByteArray("+CREG: 2,1,\"8BE3\",\"00002BAF\"") << true << QList<int>{1, 0x8BE3, 0x2BAF, -1};
    QTest::newRow("Iridium zero padded, no blank")
        << QByteArray("+CREG:002,001,\"18d8\",\"ffff\"") << true << QList<int>{1, 0x18D8, 0xFFFF, -1};
    QTest::newRow("u-blox SMS-only home with LTE")
        << QByteArray("+CREG: 2,6,\"8B37\",\"0A265185\",7") << true << QList<int>{6, 0x8B37, 0x0A265185, 7};
    QTest::newRow("roaming") << QByteArray("+CREG: 2,5,\"0502\",\"0404736D\"") << true
                             << QList<int>{5, 0x0502, 0x0404736D, -1};
    QTest::newRow("blanks inside (Alcatel)")
        << QByteArray("+CGREG: 2,1, 81ED, 1A9CEB") << true << QList<int>{1, 0x81ED, 0x1A9CEB, -1};
    QTest::newRow("empty LAC") << QByteArray("+CREG: 2,1,\"\",\"605F\"") << true << QList<int>{1, -1, 0x605F, -1};
    // The open quote spoils both the LAC and the cell id, so both stay -1.
    QTest::newRow("unterminated quote") << QByteArray("+CREG: 2,1,\"5E25") << true << QList<int>{1, -1, -1, -1};
    // The unsolicited forms (no <n>) and the shapes only the fields' kinds tell apart.
    QTest::newRow("unsolicited with location, three bare numbers: not <n>,<stat>,<lac>")
        << QByteArray("+CREG: 1,0,1") << true << QList<int>{1, 0, 1, -1};
    QTest::newRow("unsolicited with location")
        << QByteArray("+CREG: 1,\"8BE3\",\"2BAF\"") << true << QList<int>{1, 0x8BE3, 0x2BAF, -1};
    QTest::newRow("unsolicited with location and LTE")
        << QByteArray("+CEREG: 1,\"8B37\",\"0A265185\",7") << true << QList<int>{1, 0x8B37, 0x0A265185, 7};
    QTest::newRow("solicited +CEREG with LTE")
        << QByteArray("+CEREG: 2,5,\"8B37\",\"0A265185\",7") << false << QList<int>{5, 0x8B37, 0x0A265185, 7};
    // Four-digit unquoted fields are taken as location, so 1,0001,0010,0 is state 1, lac 1, cell
    // 0x10, act 0.
    QTest::newRow("unsolicited, unquoted four-digit location")
        << QByteArray("+CREG: 1,0001,0010,0") << true << QList<int>{1, 1, 0x10, 0};
    QTest::newRow("unsolicited, zero padded, quoted")
        << QByteArray("+CREG: 001,\"0001\",\"0010\",000") << true << QList<int>{1, 1, 0x10, 0};
    // The trailing routing area is ignored, and act is the fourth field, 3.
    QTest::newRow("unsolicited +CGREG with routing area")
        << QByteArray("+CGREG: 1,\"1422\",\"00000142\",3,\"00\"") << true << QList<int>{1, 0x1422, 0x142, 3};
    // A state of 10 is accepted, so the state field is not limited to one digit.
    QTest::newRow("unsolicited, two-digit state")
        << QByteArray("+CREG: 10,0001,0010,0") << true << QList<int>{10, 1, 0x10, 0};
    QTest::newRow("Novatel: unsolicited with empty location")
        << QByteArray("+CREG: 2,,") << false << QList<int>{2, -1, -1, -1};
    QTest::newRow("Huawei: short unquoted hex")
        << QByteArray("+CREG: 2,1,4CA,81DE445") << true << QList<int>{1, 0x4CA, 0x81DE445, -1};
    QTest::newRow("Siemens: location although <n> is 0")
        << QByteArray("+CREG: 0,1,\"5E25\",\"605F\"") << true << QList<int>{1, 0x5E25, 0x605F, -1};
    // Fields after the cell id are ignored.
    QTest::newRow("Samsung: extra fields after the cell")
        << QByteArray("+CREG: 2,1,000B,2816, B, C2816") << true << QList<int>{1, 0xB, 0x2816, -1};
    // A LAC with a blank inside its digits is unreadable and stays -1, but the cell id after it is
    // still read.
    QTest::newRow("Gobi: garbled LAC") << QByteArray("+CREG: 2,1,  0 5, 2715") << true << QList<int>{1, -1, 0x2715, -1};
    // With the flag set, this shape is <n>,<stat>,<lac>,<ci>, giving state 0. With the flag clear
    // (last row), it is <stat>,<lac>,<ci>,<act>, giving state 2.
    QTest::newRow("Huawei unregistered, the one shape both forms share: solicited")
        << QByteArray("+CREG: 2,0,00,0") << true << QList<int>{0, 0, 0, -1};
    // A quoted field is <lac>: the two before it are <n>,<stat>, whatever their width.
    QTest::newRow("zero-padded <n>,<stat> before a quoted location: solicited")
        << QByteArray("+CGREG: 002,0011,\"1a2b\",\"3c4d\"") << false << QList<int>{11, 0x1A2B, 0x3C4D, -1};
    QTest::newRow("the same shape as a code: unsolicited")
        << QByteArray("+CREG: 2,0,00,0") << false << QList<int>{2, 0, 0, 0};
}

void tst_atreplies::registrationReply_data()
{
    // From all the lines a query returned, parseRegistrationReply takes mode and state from the
    // line carrying <n>. A one-field code supplies only the state, and only when no reply came.
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<QList<int>>("modeState");
    QTest::newRow("the reply alone") << Lines{"+CREG: 2,5,\"0502\",\"0404736D\""} << QList<int>{2, 5};
    // The leading +CREG: 1 is a code, not a reply with <n> 1. The reply after it gives mode 1,
    // state 1.
    QTest::newRow("a mode-1 code before the reply") << Lines{"+CREG: 1", "+CREG: 1,1"} << QList<int>{1, 1};
    // The later code reports stat 1, yet the state stays 2 from the reply.
    QTest::newRow("a code with location after the reply")
        << Lines{"+CREG: 2,2", "+CREG: 1,\"00C3\",\"0010\",2"} << QList<int>{2, 2};
    // With only a code, mode stays -1 and state 5 comes from the code.
    QTest::newRow("only a code came") << Lines{"+CREG: 5"} << QList<int>{-1, 5};
    QTest::newRow("nothing") << Lines{} << QList<int>{-1, -1};
}

void tst_atreplies::registrationReply()
{
    QFETCH(Lines, lines);
    // value_or lets the nothing row be compared too, and that row expects -1 for both fields.
    const Registration r = parseRegistrationReply(lines, "+CREG").value_or(Registration{});
    QTEST((QList<int>{r.mode, r.state}), "modeState");
}

void tst_atreplies::creg()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, solicited);
    // The prefix is everything before ':', so one slot checks +CREG, +CGREG and +CEREG lines.
    const QByteArray prefix = line.left(line.indexOf(':'));
    const auto r = parseCreg(line, prefix, solicited);
    QVERIFY(r.has_value());
    QTEST((QList<int>{r->state, r->lac, r->cellId, r->act}), "stateLacCiAct");
}

void tst_atreplies::cops()
{
    // The bool is the UCS2 flag. Under it a hex name is decoded and a plain name is kept as sent,
    // while mode, format and act come from the numeric fields.
    const auto a = parseCops("+COPS: 1,0,\"CHINA MOBILE\",7", false);
    QVERIFY(a);
    QCOMPARE((QList<int>{a->mode, a->format, a->act}), (QList<int>{1, 0, 7}));
    QCOMPARE(a->name, QString("CHINA MOBILE"));
    QCOMPARE(parseCops("+COPS: 1,2,\"46000\"", false)->name, QString("46000"));
    // A line with only the mode still parses, with an empty name.
    QCOMPARE(parseCops("+COPS: 0", false)->name, QString());
    QCOMPARE(parseCops("+COPS: 0,0,\"0056006500720069007A006F006E\"", true)->name, QString("Verizon"));
    QCOMPARE(parseCops("+COPS: 0,0,\"Verizon\"", true)->name, QString("Verizon"));
}

void tst_atreplies::copsList_data()
{
    // Operators are tuples holding a state, long and short names, a numeric code and an optional
    // act. The number-only mode and format lists at the end are not operators.
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<bool>("ucs2");
    QTest::addColumn<QStringList>("numerics");
    QTest::addColumn<QList<int>>("states");
    QTest::addColumn<QList<int>>("acts");
    QTest::newRow("GlobeTrotter with mode and format lists")
        << Lines{"+COPS: (1,\"T-Mobile US\",\"TMO US\",\"31026\",0),(1,\"Cingular\",\"Cingular\",\"310410\",0),,(0, 1, "
                 "3),(0-2)"}
        << false << QStringList{"31026", "310410"} << QList<int>{1, 1} << QList<int>{0, 0};
    // Tuples are closed early, yet the value after each stray parenthesis still becomes act: 2 for
    // the second operator and 0 for the third.
    QTest::newRow("TM-506 stray parenthesis")
        << Lines{"+COPS: (2,\"\",\"T-Mobile\",\"31026\",0),(2,\"T - Mobile\",\"T - "
                 "Mobile\",\"310260\"),2),(1,\"AT&T\",\"AT&T\",\"310410\"),0)"}
        << false << QStringList{"31026", "310260", "310410"} << QList<int>{2, 2, 1} << QList<int>{0, 2, 0};
    QTest::newRow("Novatel: one +COPS line per operator")
        << Lines{"+COPS: (0,\"AT&T MicroCell\",\"AT&T MicroCell\",\"310410\",2)",
                 "+COPS: (1,\"T-Mobile\",\"TMO\",\"31026\",0)"}
        << false << QStringList{"310410", "31026"} << QList<int>{0, 1} << QList<int>{2, 0};
    // The list continues on a second line and is joined before parsing. An unquoted empty short
    // name is accepted.
    QTest::newRow("Nokia: list continued on the next line, unquoted empty short name")
        << Lines{"+COPS: (2,\"T - Mobile\",,\"31026\",0),", "(1,\"AT&T\",,\"310410\",0),,(0,1,3),(0,2)"} << false
        << QStringList{"31026", "310410"} << QList<int>{2, 1} << QList<int>{0, 0};
    // A comma inside a quoted name does not split the tuple, and state 3 is kept as given.
    QTest::newRow("Samsung comma inside quotes, forbidden network")
        << Lines{"+COPS: (1,\"T-Mobile USA, In\",\"T-Mobile\",\"310260\",0),(3,\"Vstream "
                 "Wireless\",\"VSTREAM\",\"31026\",0),"}
        << false << QStringList{"310260", "31026"} << QList<int>{1, 3} << QList<int>{0, 0};
    // Tuples with no comma between them, or before the mode list, are still told apart.
    QTest::newRow("EM9191 no comma before the mode list")
        << Lines{"+COPS: "
                 "(1,\"Telekom.de\",\"TDG\",\"26201\",12),(1,\"vodafone.de\",\"Vodafone\",\"26202\",7)(0,1,2,3,4),(0,1,"
                 "2)"}
        << false << QStringList{"26201", "26202"} << QList<int>{1, 1} << QList<int>{12, 7};
    // Under UCS2 the numeric code is hex as well and must be decoded. The slot also checks the
    // first operator's long name.
    QTest::newRow("u-blox in UCS2, numeric too")
        << Lines{"+COPS: "
                 "(2,\"004D006F007600690073007400610072\",\"004D006F007600690073007400610072\","
                 "\"00320031003400300037\",7)"}
        << true << QStringList{"21407"} << QList<int>{2} << QList<int>{7};
    QTest::newRow("only mode lists: no operators")
        << Lines{"+COPS: (0,1,2,3),(1,2,3,4)"} << false << QStringList{} << QList<int>{} << QList<int>{};
}

void tst_atreplies::copsList()
{
    QFETCH(Lines, lines);
    QFETCH(bool, ucs2);
    QStringList numerics;
    QList<int> states;
    QList<int> acts;
    // Only numeric, state and act are compared for every row.
    const QList<NetworkOperator> ops = parseCopsList(lines, ucs2);
    for (const NetworkOperator& op : ops) {
        numerics << op.numeric;
        states << op.state;
        acts << op.act;
    }
    QTEST(numerics, "numerics");
    QTEST(states, "states");
    QTEST(acts, "acts");
    if (ucs2)
        QCOMPARE(ops[0].longName, QString("Movistar"));
}

void tst_atreplies::cpbr_data()
{
    // Each line is parsed together with the +CPBR range line. That line must not become an entry,
    // so exactly one entry is expected.
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("ucs2");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("name");
    QTest::newRow("UCS2 name, empty number and type")
        << QByteArray("+CPBR: 6,\"\",,\"005300740061006E006C006500790020005000610075006C\"") << true << 6 << ""
        << "Stanley Paul";
    QTest::newRow("Nokia: two blanks kept, trailing empty fields")
        << QByteArray("+CPBR: 16,\"\",,\"005300740065007600650020002000560069006E0073006F006E\",,,,,,,") << true << 16
        << ""
        << "Steve  Vinson";
    QTest::newRow("UCS2 charset but plain text name")
        << QByteArray("+CPBR: 2,\"*100#\",129,\"gg get balance\",0") << true << 2 << "*100#"
        << "gg get balance";
    // The number is decoded from UCS2, while this name comes back as sent.
    QTest::newRow("UCS2 number") << QByteArray("+CPBR: 3,\"002B0038003600310033\",145,\"4E2D658792\"") << true << 3
                                 << "+8613"
                                 << "4E2D658792";
    // Digits that do not decode stay digits, while the name beside them is decoded.
    QTest::newRow("plain digits in UCS2 mode stay digits")
        << QByteArray("+CPBR: 4,\"10086\",129,\"4E2D6587\"") << true << 4 << "10086" << QString::fromUtf8("中文");
    // An empty field between index and number is skipped, and the trailing date field is ignored.
    QTest::newRow("extra empty field after the index")
        << QByteArray("+CPBR: 1,,\"+31234657899\",145,\"Mama GSM\",\"2007/11/02,09:27\"") << false << 1
        << "+31234657899"
        << "Mama GSM";
    // Type 145 marks an international number, so a missing + is added. Type 129 leaves the number
    // unchanged.
    QTest::newRow("type 145 without its plus: international all the same")
        << QByteArray("+CPBR: 5,\"8613912345678\",145,\"Li\"") << false << 5 << "+8613912345678"
        << "Li";
    QTest::newRow("type 145 in UCS2 without its plus")
        << QByteArray("+CPBR: 7,\"0038003600310033\",145,\"004C0069\"") << true << 7 << "+8613"
        << "Li";
    QTest::newRow("type 129 stays as it is")
        << QByteArray("+CPBR: 9,\"13912345678\",129,\"Li\"") << false << 9 << "13912345678"
        << "Li";
    // The inner quotes stay part of the name.
    QTest::newRow("unescaped quotes in the name")
        << QByteArray("+CPBR: 8,\"666666666\",129,\"\"Oui\"\"") << false << 8 << "666666666"
        << "\"Oui\"";
}

void tst_atreplies::cpbr()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, ucs2);
    const QList<PhonebookEntry> entries = parseCpbr({line, "+CPBR: (1-250),24,30"}, ucs2);
    QCOMPARE(entries.size(), 1);
    QTEST(entries[0].index, "index");
    QTEST(entries[0].number, "number");
    QTEST(entries[0].name, "name");
}

void tst_atreplies::csca_data()
{
    // Under UCS2 the number is decoded whether quoted or not. Plain digits with a + stay as they
    // are even when the flag is set.
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("ucs2");
    QTest::addColumn<QString>("number");
    QTest::newRow("plain") << QByteArray("+CSCA: \"+79168999100\",145") << false << "+79168999100";
    QTest::newRow("UCS2 unquoted") << QByteArray("+CSCA: 002B00390037003200350034003100320030003000330032,145") << true
                                   << "+97254120032";
    QTest::newRow("UCS2 quoted") << QByteArray("+CSCA: \"002B003400340037003800300032003000390032003000330035\",145")
                                 << true << "+447802092035";
    QTest::newRow("plain digits while UCS2 is set")
        << QByteArray("+CSCA: \"+971555515515\",145") << true << "+971555515515";
}

void tst_atreplies::csca()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, ucs2);
    // value_or gives an empty number when the line does not parse.
    QTEST(parseCsca(line, ucs2).value_or(ServiceCentre{}).number, "number");
}

void tst_atreplies::cusd_data()
{
    // Status is the first field. Text is decoded according to what the hex holds as well as <dcs>,
    // since several rows carry <dcs> 15 over UCS2 or packed GSM hex.
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");
    QTest::newRow("Huawei E160: dcs 15 but packed GSM hex")
        << QByteArray("+CUSD: "
                      "0,"
                      "\"49B41C74ACD3D16171D90D32FBE52072BA0C72CA5DB45CAC76C3CD6CB41B2D060389CB74F9FE4C07D55C371CA85897"
                      "BF1B\",15")
        << 0 << QString::fromUtf8("Ihr Guthaben für die Nr.4915783647410 beträgt 5.78 Euro");
    QTest::newRow("dcs 72 is UCS2") << QByteArray("+CUSD: 0,\"04140430002E\",72") << 0 << QString::fromUtf8("Да.");
    QTest::newRow("Quectel: dcs 15 but UCS2 hex")
        << QByteArray("+CUSD: 2,\"00480061007600690020002A0031003100310023\",15") << 2 << "Havi *111#";
    // <dcs> 17 puts a language indicator before the UCS2 text. The NUL and the FF filler after it
    // are dropped.
    QTest::newRow("dcs 17: language, UCS2, then NUL and filler")
        << QByteArray("+CUSD: 2,\"6139062706440031000000FFFF\",17") << 2 << QString::fromUtf8("ال1");
    QTest::newRow("plain text") << QByteArray("+CUSD: 2,\"Maaf, permintaan Anda tidak dapat kami proses.\",0") << 2
                                << "Maaf, permintaan Anda tidak dapat kami proses.";
    QTest::newRow("no dcs") << QByteArray("+CUSD: 1,\"Kontostand: 3.00 EUR\"") << 1 << "Kontostand: 3.00 EUR";
    // <dcs> left out is 0, GSM 7-bit: the E160's packed string above reads the same without its 15.
    QTest::newRow("no dcs, packed GSM hex: the default alphabet")
        << QByteArray("+CUSD: "
                      "0,"
                      "\"49B41C74ACD3D16171D90D32FBE52072BA0C72CA5DB45CAC76C3CD6CB41B2D060389CB74F9FE4C07D55C371CA85897"
                      "BF1B\"")
        << 0 << QString::fromUtf8("Ihr Guthaben für die Nr.4915783647410 beträgt 5.78 Euro");
    // A status with no text gives an empty string.
    QTest::newRow("status only") << QByteArray("+CUSD: 4") << 4 << "";
    QTest::newRow("network time-out") << QByteArray("+CUSD: 5") << 5 << "";
    QTest::newRow("another client answered") << QByteArray("+CUSD: 3") << 3 << "";
    QTest::newRow("ended by the network, with its text")
        << QByteArray("+CUSD: 2,\"Session ended\",15") << 2 << "Session ended";
}

void tst_atreplies::cusd()
{
    QFETCH(QByteArray, line);
    // Every row must parse, so the status and text checks never dereference an empty result.
    const auto r = parseCusd(line);
    QVERIFY(r.has_value());
    QTEST(r->status, "status");
    QTEST(r->text, "text");
}

void tst_atreplies::smallForms()
{
    // +CLCK status 1 is active and 0 inactive, even with a class after it. Any other value gives
    // no result.
    QCOMPARE(parseClck("+CLCK: 1"), std::optional<bool>(true));
    QCOMPARE(parseClck("+CLCK: 0,7"), std::optional<bool>(false));
    QCOMPARE(parseClck("+CLCK: 5"), std::optional<bool>());
    QCOMPARE(parseCmgs("+CMGS: 135"), std::optional<int>(135));
    // +CMTI needs both storage and index, so +CDSI without an index gives no value.
    const auto cmti = parseStorageIndex("+CMTI: \"SM\",26", "+CMTI");
    QVERIFY(cmti && cmti->storage == "SM" && cmti->index == 26);
    QVERIFY(!parseStorageIndex("+CDSI: \"SR\"", "+CDSI").has_value());
    // The first and last indexes come from the parenthesised first field.
    const auto range = parseCpbrRange("+CPBR: (1-250),24,30");
    QVERIFY(range && range->first == 1 && range->last == 250);
    // The value after the prefix comes back without its quotes. A line without the prefix is
    // returned whole.
    QCOMPARE(parseIdentityLine({"+CGMI: \"huawei\""}, "+CGMI"), QString("huawei"));
    QCOMPARE(parseIdentityLine({"867123456789012"}, "+CGSN"), QString("867123456789012"));
}

// Runs the slots without creating a GUI application object.
QTEST_GUILESS_MAIN(tst_atreplies)
#include "tst_atreplies.moc"
