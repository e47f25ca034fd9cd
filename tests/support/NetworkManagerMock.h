#pragma once

#include "TestProcess.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>

// python-dbusmock's NetworkManager (Debian's python3-dbusmock, template "networkmanager") on a bus of the test's
// own, and the few things a test does to it beside what the program does: give it a modem device, end a
// connection as the network would. Those go through Debian's python3 and its dbus module, the mock's own side.
class NetworkManagerMock
{
public:
    // Debian's interpreter: a python3 earlier on PATH may not see Debian's modules.
    static QString python() { return QStringLiteral("/usr/bin/python3"); }

    static bool available()
    {
        QProcess probe;
        probe.start(python(), {QStringLiteral("-c"), QStringLiteral("import dbusmock, dbus")});
        return probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
    }

    // The bus at `address` stands for the system bus, where the template (and NetworkManager on a desktop) lives.
    explicit NetworkManagerMock(QString address) : m_address(std::move(address)) {}
    ~NetworkManagerMock() { stop(); }
    NetworkManagerMock(const NetworkManagerMock&) = delete;
    NetworkManagerMock& operator=(const NetworkManagerMock&) = delete;

    [[nodiscard]] bool start()
    {
        const QStringList args{QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--system"),
                               QStringLiteral("--template"), QStringLiteral("networkmanager")};
        m_mock.setProcessEnvironment(environment());
        m_mock.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        dieWithTest(m_mock);
        m_mock.start(python(), args);
        if (!m_mock.waitForStarted(5000))
            return false;
        // Bounded: the mock owns its name within a second or two.
        for (int waited = 0; waited < 15000; waited += 100) {
            if (run(QStringLiteral("sys.exit(0 if bus.name_has_owner('org.freedesktop.NetworkManager') else 1)"), {},
                    true)
                    .ok)
                return true;
            QTest::qWait(100);
        }
        return false;
    }

    void stop() { endProcess(m_mock); }

    // A modem device as NetworkManager shows one ModemManager manages: its Udi is the modem's object path, and
    // `ipInterface` is the interface its link comes up on. Answers the device's path.
    QString addModem(const QString& name, const QString& modemPath, const QString& ipInterface)
    {
        const QString path = QStringLiteral("/org/freedesktop/NetworkManager/Devices/") + name;
        const Result r = run(
            QStringLiteral("path = sys.argv[1]\n"
                           "props = {'DeviceType': dbus.UInt32(8), 'State': dbus.UInt32(30),\n"
                           "         'StateReason': dbus.Struct((dbus.UInt32(30), dbus.UInt32(0)), signature='uu'),\n"
                           "         'Interface': sys.argv[3], 'IpInterface': sys.argv[3], 'Udi': sys.argv[2],\n"
                           "         'ActiveConnection': dbus.ObjectPath('/'), 'Managed': True,\n"
                           "         'Driver': 'dbusmock', 'AvailableConnections': dbus.Array([], signature='o')}\n"
                           "mock.AddObject(path, 'org.freedesktop.NetworkManager.Device', props, dbus.Array([], "
                           "signature='(ssss)'),\n"
                           "               dbus_interface='org.freedesktop.DBus.Mock', signature='ssa{sv}a(ssss)')\n"),
            {path, modemPath, ipInterface});
        return r.ok ? path : QString();
    }

    // The network ends the link: the active connection leaves the device and the manager's list.
    bool dropActive(const QString& device, const QString& active)
    {
        return run(QStringLiteral("mock.RemoveActiveConnection(sys.argv[1], sys.argv[2], "
                                  "dbus_interface='org.freedesktop.DBus.Mock')"),
                   {device, active})
            .ok;
    }

    // The active connections' paths, and the settings' connections as "id|type|apn" lines.
    QStringList activeConnections()
    {
        return run(QStringLiteral("for p in nm.Get('org.freedesktop.NetworkManager', 'ActiveConnections', "
                                  "dbus_interface='org.freedesktop.DBus.Properties'): print(p)"))
            .lines;
    }
    QStringList connections()
    {
        return run(QStringLiteral(
                       "s = bus.get_object('org.freedesktop.NetworkManager', "
                       "'/org/freedesktop/NetworkManager/Settings')\n"
                       "for p in s.ListConnections(dbus_interface='org.freedesktop.NetworkManager.Settings'):\n"
                       "    c = bus.get_object('org.freedesktop.NetworkManager', p).GetSettings(\n"
                       "        dbus_interface='org.freedesktop.NetworkManager.Settings.Connection')\n"
                       "    print('%s|%s|%s' % (c['connection']['id'], c['connection']['type'],\n"
                       "                        c.get('gsm', {}).get('apn', '')))\n"))
            .lines;
    }

private:
    struct Result {
        bool ok = false;
        QStringList lines;
    };

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_address);
        return env;
    }

    Result run(const QString& body, const QStringList& args = {}, bool quiet = false)
    {
        const QString script =
            QStringLiteral("import sys, dbus\n"
                           "bus = dbus.bus.BusConnection(%1)\n"
                           "nm = bus.get_object('org.freedesktop.NetworkManager', '/org/freedesktop/NetworkManager', "
                           "introspect=False) if bus.name_has_owner('org.freedesktop.NetworkManager') "
                           "else None\n"
                           "mock = nm\n")
                .arg(QStringLiteral("'") + m_address + QStringLiteral("'")) +
            body;
        QProcess p;
        p.setProcessEnvironment(environment());
        p.start(python(), QStringList{QStringLiteral("-c"), script} + args);
        Result r;
        if (!p.waitForFinished(15000)) {
            p.kill();
            p.waitForFinished(2000);
            return r;
        }
        r.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (!r.ok && !quiet)
            qWarning("NetworkManager mock: %s", p.readAllStandardError().constData());
        r.lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return r;
    }

    QString m_address;
    QProcess m_mock;
};
