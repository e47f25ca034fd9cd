// links: cardsuite_app
#include "DeviceMonitor.h"

#include <QSignalSpy>
#include <QTest>

#include <windows.h>

#include <dbt.h>

#include <vector>

// The device monitor on Windows hears WM_DEVICECHANGE on a message-only window of its own and reports the COM
// ports that come and go by name ("COM5"). The notes are sent to that window here as the system sends them.
class tst_win_devicemonitor : public QObject
{
    Q_OBJECT
private slots:
    void portNotesAreReportedOnce_data();
    void portNotesAreReportedOnce();
    void interfaceNoteWithoutNewPortsIsQuiet();
};

namespace {

using Changes = QList<QStringList>; // {action, node} per report

HWND monitorWindow()
{
    return FindWindowExW(HWND_MESSAGE, nullptr, L"cardsuite.DeviceMonitor", nullptr);
}

// A DBT_DEVTYP_PORT note: the header followed by the port's name.
void sendPortNote(WPARAM event, const QString& name)
{
    std::vector<char> buffer(sizeof(DEV_BROADCAST_PORT_W) + size_t(name.size() + 1) * sizeof(wchar_t), 0);
    auto* port = reinterpret_cast<DEV_BROADCAST_PORT_W*>(buffer.data());
    port->dbcp_size = DWORD(buffer.size());
    port->dbcp_devicetype = DBT_DEVTYP_PORT;
    name.toWCharArray(port->dbcp_name);
    SendMessageW(monitorWindow(), WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(port));
}

void sendInterfaceNote(WPARAM event)
{
    DEV_BROADCAST_DEVICEINTERFACE_W note{};
    note.dbcc_size = sizeof(note);
    note.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    SendMessageW(monitorWindow(), WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(&note));
}

constexpr WPARAM kArrived = DBT_DEVICEARRIVAL;
constexpr WPARAM kLeft = DBT_DEVICEREMOVECOMPLETE;

} // namespace

void tst_win_devicemonitor::portNotesAreReportedOnce_data()
{
    QTest::addColumn<QList<WPARAM>>("events");
    QTest::addColumn<QStringList>("ports");
    QTest::addColumn<Changes>("expected");
    QTest::newRow("a port comes and goes") << QList<WPARAM>{kArrived, kLeft} << QStringList{"COM42", "COM42"}
                                           << Changes{{"add", "COM42"}, {"remove", "COM42"}};
    // The port and its interface are both told of; a port is one report.
    QTest::newRow("a port told of twice is reported once")
        << QList<WPARAM>{kArrived, kArrived} << QStringList{"COM43", "com43"} << Changes{{"add", "COM43"}};
    QTest::newRow("a port that was never there does not leave")
        << QList<WPARAM>{kLeft} << QStringList{"COM44"} << Changes{};
    QTest::newRow("a printer port is not the card's") << QList<WPARAM>{kArrived} << QStringList{"LPT1"} << Changes{};
    QTest::newRow("a query before removal is not a change")
        << QList<WPARAM>{DBT_DEVICEQUERYREMOVE} << QStringList{"COM45"} << Changes{};
}

void tst_win_devicemonitor::portNotesAreReportedOnce()
{
    QFETCH(QList<WPARAM>, events);
    QFETCH(QStringList, ports);
    QFETCH(Changes, expected);
    DeviceMonitor monitor;
    QVERIFY(monitor.isActive());
    QVERIFY(monitorWindow() != nullptr);
    QSignalSpy changed(&monitor, &DeviceMonitor::deviceChanged);
    for (qsizetype i = 0; i < events.size(); ++i)
        sendPortNote(events[i], ports[i]);
    Changes got;
    for (const QList<QVariant>& report : changed)
        got.append({report[0].toString(), report[1].toString()});
    QCOMPARE(got, expected);
}

// An interface note makes the monitor compare with the system's list of ports: the ports there at start are
// known already, so nothing is reported.
void tst_win_devicemonitor::interfaceNoteWithoutNewPortsIsQuiet()
{
    DeviceMonitor monitor;
    QVERIFY(monitor.isActive());
    QSignalSpy changed(&monitor, &DeviceMonitor::deviceChanged);
    sendInterfaceNote(kArrived);
    sendInterfaceNote(kLeft);
    QCOMPARE(changed.count(), 0);
}

QTEST_GUILESS_MAIN(tst_win_devicemonitor)
#include "tst_win_devicemonitor.moc"
