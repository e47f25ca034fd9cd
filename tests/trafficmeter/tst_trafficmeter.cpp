/*
 * Tests dialUpFlow, the in and out byte counters of the dial-up link, first over a fake table
 * whose rows each case sets. Those cases expect the counters of the first row containing "WAN
 * (PPP/SLIP)" within its first 99 bytes, 0 when no row matches, and -1 when the table cannot be
 * read. describeLink is checked for how a link's ARP type and name become a description. The Linux
 * table and the exported totals are read on the host. As root, a veth pair named like a pppd link
 * is set up between two network namespaces of this test, and ping traffic across it must raise the
 * counters.
 */
#include "FakeInterfaceTable.h"
#include "InterfaceTableLinux.h"
#include "trafficmeter.h"

#include <QProcess>
#include <QTest>

#include <fcntl.h>
#include <linux/if_arp.h>
#include <sched.h>
#include <unistd.h>

class tst_trafficmeter : public QObject
{
    Q_OBJECT
private slots:
    void counterOfTheTable_data();
    void counterOfTheTable();
    void describesLinks_data();
    void describesLinks();
    void readsTheRealTable();
    void countersMoveWithRealTraffic();
};

// Lets a QTest data column carry whole interface tables.
Q_DECLARE_METATYPE(std::vector<InterfaceRow>)

namespace {

InterfaceRow row(const std::string& description, std::uint32_t in, std::uint32_t out)
{
    return InterfaceRow{description, in, out};
}

// The description describeLink gives a link it takes for dial-up, by type or by name.
const QByteArray kWan = "WAN (PPP/SLIP) Interface";

} // namespace

void tst_trafficmeter::counterOfTheTable_data()
{
    QTest::addColumn<bool>("readable");
    QTest::addColumn<std::vector<InterfaceRow>>("rows");
    QTest::addColumn<int>("in");
    QTest::addColumn<int>("out");

    // An unreadable table answers -1 in both directions; an empty one answers 0.
    QTest::newRow("unreadable table") << false << std::vector<InterfaceRow>{} << -1 << -1;
    QTest::newRow("empty table") << true << std::vector<InterfaceRow>{} << 0 << 0;
    QTest::newRow("no dial-up row") << true
                                    << std::vector<InterfaceRow>{row("Software Loopback Interface 1", 5, 6),
                                                                 row("Network interface eth0", 7, 8)}
                                    << 0 << 0;
    QTest::newRow("the dial-up row among others")
        << true
        << std::vector<InterfaceRow>{row("Network interface eth0", 7, 8), row(DialUpDescription, 3000000, 120000)}
        << 3000000 << 120000;
    QTest::newRow("first dial-up row wins")
        << true << std::vector<InterfaceRow>{row(DialUpDescription, 1, 2), row(DialUpDescription, 100, 200)} << 1 << 2;
    QTest::newRow("substring anywhere in the description")
        << true << std::vector<InterfaceRow>{row("Remote WAN (PPP/SLIP) link", 9, 10)} << 9 << 10;
    // A lowercase description is not a match, so the comparison does not fold case.
    QTest::newRow("compared case-sensitively")
        << true << std::vector<InterfaceRow>{row("wan (ppp/slip) interface", 9, 10)} << 0 << 0;
    // 2^31 bytes wrap to INT_MIN and 2^32 - 1 bytes wrap to -1 in the int the counter returns.
    QTest::newRow("beyond 2 GiB reads negative")
        << true << std::vector<InterfaceRow>{row(DialUpDescription, 2147483648u, 4294967295u)} << -2147483647 - 1 << -1;
    // 85 filler bytes plus the 14 bytes of "WAN (PPP/SLIP)" end exactly at byte 99.
    QTest::newRow("match ending at byte 99 counts")
        << true << std::vector<InterfaceRow>{row(std::string(85, 'x') + "WAN (PPP/SLIP)", 11, 12)} << 11 << 12;
    QTest::newRow("match crossing byte 99 does not count")
        << true << std::vector<InterfaceRow>{row(std::string(86, 'x') + "WAN (PPP/SLIP)", 11, 12)} << 0 << 0;
}

void tst_trafficmeter::counterOfTheTable()
{
    QFETCH(bool, readable);
    QFETCH(std::vector<InterfaceRow>, rows);
    QFETCH(int, in);
    QFETCH(int, out);
    FakeInterfaceTable table;
    table.readable = readable;
    table.rows = rows;
    QCOMPARE(dialUpFlow(table, FlowDirection::In), in);
    QCOMPARE(dialUpFlow(table, FlowDirection::Out), out);
}

void tst_trafficmeter::describesLinks_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("description");
    QTest::newRow("PPP link") << int(ARPHRD_PPP) << QByteArray("wwan0") << kWan;
    // A link named ppp0 counts as dial-up even with an Ethernet type. The real-traffic test relies
    // on this, since its veth end is named ppp0.
    QTest::newRow("named like pppd's links") << int(ARPHRD_ETHER) << QByteArray("ppp0") << kWan;
    QTest::newRow("loopback") << int(ARPHRD_LOOPBACK) << QByteArray("lo")
                              << QByteArray("Software Loopback Interface 1");
    QTest::newRow("ethernet") << int(ARPHRD_ETHER) << QByteArray("eth0") << QByteArray("Network interface eth0");
}

void tst_trafficmeter::describesLinks()
{
    QFETCH(int, type);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, description);
    QCOMPARE(describeLink(static_cast<unsigned short>(type), name), description);
}

void tst_trafficmeter::readsTheRealTable()
{
    std::vector<InterfaceRow> rows;
    // Any Linux host has a loopback link, so a working read must include its description.
    QVERIFY(InterfaceTableLinux().read(rows));
    bool loopback = false;
    for (const InterfaceRow& r : rows)
        loopback = loopback || r.description == "Software Loopback Interface 1";
    QVERIFY(loopback);
    // The exports read the same table: never the "unreadable" answer here.
    QVERIFY(GetTotleInFlow() != -1);
    QVERIFY(GetTotleOutFlow() != -1);
}

namespace {

// Runs the ip tool with stdout and stderr merged so that a failure's message reaches the caller.
// It returns false when the tool has not finished within 20 s or exits other than normally with
// code 0. The output is filled only when it finished.
bool run(const QStringList& arguments, QString* output = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("ip"), arguments);
    if (!process.waitForFinished(20000))
        return false;
    if (output)
        *output = QString::fromLocal8Bit(process.readAll());
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Runs the calling thread in the named network namespace for the life of the object.
class InNamespace
{
public:
    // Opens the thread's own namespace first so that the destructor can return to it. m_entered is
    // set only when both opens and the setns succeed. The target descriptor is closed either way,
    // as it is no longer needed after setns.
    explicit InNamespace(const QString& name)
    {
        m_home = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
        const int target = ::open(qPrintable(QStringLiteral("/run/netns/") + name), O_RDONLY | O_CLOEXEC);
        m_entered = m_home >= 0 && target >= 0 && ::setns(target, CLONE_NEWNET) == 0;
        if (target >= 0)
            ::close(target);
    }
    // Returns to the original namespace only if the constructor left it, then closes the handle it
    // kept.
    ~InNamespace()
    {
        if (m_entered)
            ::setns(m_home, CLONE_NEWNET);
        if (m_home >= 0)
            ::close(m_home);
    }
    bool entered() const { return m_entered; }

private:
    int m_home = -1;
    bool m_entered = false;
};

struct Namespaces {
    QString dialSide;
    QString peerSide;
    // Runs on every way out of the test, including a failed QVERIFY or a QSKIP, so the namespaces
    // do not outlive it. A delete of a namespace that was never added just fails unchecked.
    ~Namespaces()
    {
        run({"netns", "del", dialSide});
        run({"netns", "del", peerSide});
    }
};

} // namespace

void tst_trafficmeter::countersMoveWithRealTraffic()
{
    // Adding namespaces and veth links needs root, so other users skip only this test.
    if (::geteuid() != 0)
        QSKIP("creating network namespaces needs root; the real-traffic check is skipped");
    // The process id in the names keeps concurrent runs from colliding with each other's
    // namespaces.
    const QString suffix = QString::number(::getpid());
    Namespaces ns{QStringLiteral("cstm-a-") + suffix, QStringLiteral("cstm-b-") + suffix};
    QString why;
    if (!run({"netns", "add", ns.dialSide}, &why) || !run({"netns", "add", ns.peerSide}, &why))
        QSKIP(qPrintable(QStringLiteral("network namespaces are not permitted here: ") + why.trimmed()));

    // A veth pair whose near end is named like pppd's link, between two namespaces of this test only.
    QVERIFY(
        run({"-n", ns.dialSide, "link", "add", "ppp0", "type", "veth", "peer", "name", "peer0", "netns", ns.peerSide},
            &why));
    // A /30 holds exactly two host addresses, .1 on the dial side and .2 on the peer.
    QVERIFY(run({"-n", ns.dialSide, "addr", "add", "10.213.7.1/30", "dev", "ppp0"}));
    QVERIFY(run({"-n", ns.peerSide, "addr", "add", "10.213.7.2/30", "dev", "peer0"}));
    QVERIFY(run({"-n", ns.dialSide, "link", "set", "ppp0", "up"}));
    QVERIFY(run({"-n", ns.peerSide, "link", "set", "peer0", "up"}));

    InterfaceTableLinux table;
    int inBefore = 0;
    int outBefore = 0;
    {
        InNamespace inside(ns.dialSide);
        QVERIFY(inside.entered());
        // Read while inside the dial side, where ppp0 is the link that matches.
        inBefore = dialUpFlow(table, FlowDirection::In);
        outBefore = dialUpFlow(table, FlowDirection::Out);
    }
    // Five pings 0.2 s apart, each waiting up to 2 s for its reply, with a 1000-byte payload, sent
    // from the dial side to the peer's address.
    QVERIFY2(run({"netns", "exec", ns.dialSide, "ping", "-c", "5", "-i", "0.2", "-W", "2", "-s", "1000", "10.213.7.2"},
                 &why),
             qPrintable(why));
    // This object stays entered until the test returns, and its destructor brings the thread back.
    InNamespace inside(ns.dialSide);
    QVERIFY(inside.entered());
    const int inGained = dialUpFlow(table, FlowDirection::In) - inBefore;
    const int outGained = dialUpFlow(table, FlowDirection::Out) - outBefore;
    // Five echo requests and five replies of 1000 bytes of payload each, plus headers.
    QVERIFY2(inGained >= 5000 && inGained < 20000, qPrintable(QString::number(inGained)));
    QVERIFY2(outGained >= 5000 && outGained < 20000, qPrintable(QString::number(outGained)));
}

QTEST_GUILESS_MAIN(tst_trafficmeter)
#include "tst_trafficmeter.moc"
