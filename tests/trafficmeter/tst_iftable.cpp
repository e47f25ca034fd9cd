// The counter over the IP Helper interface table, driven through a fake GetIfTable: the same walk the
// Windows library runs over the real one.
#include "FakeIfTableApi.h"
#include "InterfaceTableIpHelper.h"

#include <QTest>

using Rows = std::vector<FakeIfTableApi::Row>;
// Registered so that a QTest data column can hold a list of fake rows.
Q_DECLARE_METATYPE(Rows)

class tst_iftable : public QObject
{
    Q_OBJECT
private slots:
    void countersOfTheTable_data();
    void countersOfTheTable();
    void unreadableTable_data();
    void unreadableTable();
    void asksForTheSizeThenForTheSortedTable();
};

namespace {

// The description the dial-up rows carry here; the rows below match on its first 14 bytes, "WAN
// (PPP/SLIP)".
const std::string kWan = "WAN (PPP/SLIP) Interface";

} // namespace

void tst_iftable::countersOfTheTable_data()
{
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<int>("in");
    QTest::addColumn<int>("out");
    QTest::newRow("empty table") << Rows{} << 0 << 0;
    QTest::newRow("no PPP row: loopback and ethernet")
        << Rows{{"Software Loopback Interface 1", 5, 6}, {"Intel(R) PRO/1000 MT Network Connection", 7, 8}} << 0 << 0;
    QTest::newRow("the PPP row among others")
        << Rows{{"Software Loopback Interface 1", 5, 6}, {kWan, 3000000, 120000}, {"WAN Miniport (IP)", 1, 1}}
        << 3000000 << 120000;
    QTest::newRow("first PPP row wins") << Rows{{"eth", 1, 1}, {kWan, 10, 20}, {kWan, 100, 200}} << 10 << 20;
    // 85 filler bytes plus the 14-byte "WAN (PPP/SLIP)" end at byte 99, inside the part of the
    // description that is compared.
    QTest::newRow("match ending at byte 99 counts")
        << Rows{{std::string(85, 'x') + "WAN (PPP/SLIP)", 11, 12}} << 11 << 12;
    // With 86 filler bytes the match would end at byte 100, one past the cut, so the table reads
    // as having no dial-up row.
    QTest::newRow("description cut at 99 bytes: a match crossing it does not count")
        << Rows{{std::string(86, 'x') + "WAN (PPP/SLIP)", 11, 12}} << 0 << 0;
    // The first row fills all 256 bytes with no zero, and its text must not run into the next row.
    // The second is kWan (24 bytes) padded with 232 'z' to 256, and its match lies at the start.
    QTest::newRow("256 description bytes without a terminating zero")
        << Rows{{std::string(256, 'y'), 1, 1}, {kWan + std::string(256 - kWan.size(), 'z'), 13, 14}} << 13 << 14;
    QTest::newRow("text after a zero byte is not part of the description")
        << Rows{{std::string("Adapter") + '\0' + "WAN (PPP/SLIP)", 15, 16}} << 0 << 0;
    // 2147483648 is 2^31, which wraps to INT_MIN as an int, and 4294967295 wraps to -1. INT_MIN is
    // written as -2147483647 - 1 because 2147483648 is not an int literal.
    QTest::newRow("counters past 2 GiB read negative")
        << Rows{{kWan, 2147483648u, 4294967295u}} << -2147483647 - 1 << -1;
}

void tst_iftable::countersOfTheTable()
{
    QFETCH(Rows, rows);
    FakeIfTableApi api;
    api.rows = rows;
    const InterfaceTableIpHelper table(api);
    QTEST(dialUpFlow(table, FlowDirection::In), "in");
    QTEST(dialUpFlow(table, FlowDirection::Out), "out");
}

void tst_iftable::unreadableTable_data()
{
    QTest::addColumn<quint32>("sizeQuery");
    QTest::addColumn<quint32>("read");
    QTest::addColumn<quint32>("claimedRows");
    // "calls" counts the GetIfTable calls the counter makes: one when it stops after the size
    // query, two when it goes on to a read.
    QTest::addColumn<int>("calls");
    QTest::newRow("not supported: the table is not asked for") << 50u << 0u << 0u << 1;
    QTest::newRow("the read itself fails") << 122u << 31u << 0u << 2;
    QTest::newRow("the size query fails otherwise: no buffer, the read fails") << 87u << 0u << 0u << 2;
    // The header says 3 rows while the buffer holds only the one row given, so the counter must
    // refuse the table rather than read past it.
    QTest::newRow("more rows claimed than bytes given") << 122u << 0u << 3u << 2;
}

void tst_iftable::unreadableTable()
{
    QFETCH(quint32, sizeQuery);
    QFETCH(quint32, read);
    QFETCH(quint32, claimedRows);
    FakeIfTableApi api;
    api.rows = {{kWan, 1, 2}};
    api.sizeQueryResult = sizeQuery;
    api.readResult = read;
    api.claimedRows = claimedRows;
    // -1 is the counter's answer for a table it could not read, as opposed to 0 for a table
    // without a dial-up row.
    QCOMPARE(dialUpFlow(InterfaceTableIpHelper(api), FlowDirection::In), -1);
    QTEST(int(api.calls.size()), "calls");
}

void tst_iftable::asksForTheSizeThenForTheSortedTable()
{
    FakeIfTableApi api;
    api.rows = {{"eth", 1, 1}, {kWan, 7, 8}};
    QCOMPARE(dialUpFlow(InterfaceTableIpHelper(api), FlowDirection::Out), 8);
    QCOMPARE(api.calls.size(), std::size_t(2));
    QVERIFY(!api.calls[0].withTable);
    // Both the size query and the read ask for the sorted table.
    QVERIFY(api.calls[0].sorted);
    QVERIFY(api.calls[1].withTable);
    // The read passes back exactly the size the query reported. The fake reports its header plus
    // two rows, which this check holds to 4 + 2 * 860 = 1724 bytes.
    QCOMPARE(api.calls[1].size, std::uint32_t(4 + 2 * 860));
    QVERIFY(api.calls[1].sorted);
}

QTEST_GUILESS_MAIN(tst_iftable)
#include "tst_iftable.moc"
