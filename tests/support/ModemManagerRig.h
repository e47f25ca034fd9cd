#pragma once

#include "CardSimProcess.h"
#include "TestProcess.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include <cstring>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <linux/netlink.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

// Debian's ModemManager driving cardsim, for tests of the D-Bus road to the card. In a temporary directory the
// rig starts a private system bus (its own dbus-daemon configuration, everything allowed), a PolicyKit stand-in
// that allows every action (ModemManager asks it before sending a PIN, a message or a connection), cardsim, and
// `ModemManager --debug` on that bus with its log in the directory. cardsim's ports are linked as
// /dev/<name>-at and /dev/<name>-ppp and announced to ModemManager with made-up udev "add" events: a pseudo-
// terminal has no udev record of its own. Needs root (the netlink send and /dev); see available().
//
// The destructor stops everything the rig started and removes the links; the directory goes too unless a wait
// failed (then its path and the log's tail are printed).
class ModemManagerRig
{
public:
    ModemManagerRig() = default;
    ~ModemManagerRig() { stop(); }
    ModemManagerRig(const ModemManagerRig&) = delete;
    ModemManagerRig& operator=(const ModemManagerRig&) = delete;

    // What a modem's State property says (MMModemState): locked 2, disabled 3, enabled 6, registered 8,
    // connected 11.
    enum ModemState { Locked = 2, Disabled = 3, Enabled = 6, Registered = 8, Connected = 11 };

    // Whether the rig can run here; `why` says what is missing.
    static bool available(QString* why)
    {
        if (::geteuid() != 0)
            return fail(why, QStringLiteral("needs root: the udev events go out on a netlink socket, links in /dev"));
        if (!QFileInfo(QString::fromLatin1(kModemManager)).isExecutable())
            return fail(why, QStringLiteral("%1 is not installed (apt install modemmanager)").arg(kModemManager));
        if (!QFileInfo(QStringLiteral("/usr/bin/unshare")).isExecutable())
            return fail(why, QStringLiteral("/usr/bin/unshare is not installed (apt install util-linux)"));
        // A container may give root neither a network namespace of its own nor a writable /dev.
        QProcess unshare;
        unshare.start(QStringLiteral("/usr/bin/unshare"), {QStringLiteral("--net"), QStringLiteral("/bin/true")});
        if (!unshare.waitForFinished(10000) || unshare.exitStatus() != QProcess::NormalExit || unshare.exitCode() != 0)
            return fail(why, QStringLiteral("no network namespace can be made here (unshare --net failed)"));
        if (!QFileInfo(QStringLiteral("/dev")).isWritable())
            return fail(why, QStringLiteral("/dev is not writable here"));
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            return fail(why, QStringLiteral("dbus-daemon is not installed"));
        QProcess python;
        python.start(QString::fromLatin1(kPython), {QStringLiteral("-c"), QStringLiteral("import dbusmock")});
        if (!python.waitForFinished(10000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0)
            return fail(why, QStringLiteral("%1 cannot import dbusmock (apt install python3-dbusmock)").arg(kPython));
        return true;
    }

    // Starts it all with a cardsim scenario (its text) and fault switches, and waits until ModemManager has made a
    // modem object of the card. False, with the reason, when a part did not come up in time.
    bool start(const QByteArray& scenario, QString* error, const QStringList& faults = {})
    {
        if (!m_dir.isValid())
            return fail(error, QStringLiteral("no temporary directory: %1").arg(m_dir.errorString()));
        m_name = QStringLiteral("cardsim%1-%2").arg(QCoreApplication::applicationPid()).arg(++s_runs);
        removeStaleLinks();
        return startBus(error) && startPolkitMock(error) && startCard(scenario, faults, error) &&
               startModemManager(error) && waitForModem(error);
    }

    QString busAddress() const { return m_address; }
    QString modemPath() const { return m_modemPath; }
    CardSimProcess& sim() { return m_sim; }
    QString modemManagerLog() const
    {
        QFile log(logPath());
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }

    // Waits until the modem's State is at least `state` (ModemState); false, with the log's tail, when it did not
    // get there in `ms`.
    bool waitForState(int state, QString* error, int ms = 30000)
    {
        int now = 0;
        if (poll(ms, [&] { return (now = modemState()) >= state; }))
            return true;
        return failWithLog(error, QStringLiteral("the modem stayed in state %1, not %2 or more").arg(now).arg(state));
    }

    // The modem's State property; -1 when it cannot be read.
    int modemState() const
    {
        QDBusMessage call =
            QDBusMessage::createMethodCall(QString::fromLatin1(kService), m_modemPath,
                                           QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        call << QStringLiteral("org.freedesktop.ModemManager1.Modem") << QStringLiteral("State");
        const QDBusReply<QDBusVariant> reply = bus().call(call, QDBus::Block, 5000);
        return reply.isValid() ? reply.value().variant().toInt() : -1;
    }

private:
    static constexpr char kModemManager[] = "/usr/sbin/ModemManager";
    static constexpr char kPython[] = "/usr/bin/python3"; // the PATH's python may lack dbusmock
    static constexpr char kService[] = "org.freedesktop.ModemManager1";
    static inline int s_runs = 0;

    static bool fail(QString* error, const QString& why)
    {
        if (error)
            *error = why;
        return false;
    }

    QString logPath() const { return m_dir.filePath(QStringLiteral("ModemManager.log")); }
    QString socketPath() const { return m_dir.filePath(QStringLiteral("system_bus_socket")); }
    QString linkPath(const QString& role) const { return QStringLiteral("/dev/%1-%2").arg(m_name, role); }
    QDBusConnection bus() const { return QDBusConnection(m_name); }

    // Keeps the directory, prints where it is and the log's last lines: the log names every AT command.
    bool failWithLog(QString* error, const QString& why)
    {
        m_dir.setAutoRemove(false);
        const QStringList lines = modemManagerLog().split(QLatin1Char('\n'));
        qWarning("%s; ModemManager's log (%s) ends:\n%s", qPrintable(why), qPrintable(logPath()),
                 qPrintable(lines.mid(std::max<qsizetype>(0, lines.size() - 60)).join(QLatin1Char('\n'))));
        return fail(error, why);
    }

    template <typename Check> static bool poll(int ms, Check check)
    {
        const QDeadlineTimer deadline(ms);
        while (!check()) {
            if (deadline.hasExpired())
                return false;
            QThread::msleep(100);
        }
        return true;
    }

    QProcessEnvironment busEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_address);
        return env;
    }

    // A system bus of the rig's own: the system bus's type, but on a socket in the temporary directory and with a
    // policy that lets every client own any name and call anything.
    bool startBus(QString* error)
    {
        QFile config(m_dir.filePath(QStringLiteral("bus.conf")));
        if (!config.open(QIODevice::WriteOnly))
            return fail(error, config.errorString());
        config.write(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=)" +
                     socketPath().toUtf8() +
                     R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_type="method_call"/>
    <allow send_type="signal"/>
    <allow send_requested_reply="true" send_type="method_return"/>
    <allow send_requested_reply="true" send_type="error"/>
    <allow receive_type="method_call"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
    <allow receive_type="signal"/>
  </policy>
</busconfig>
)");
        config.close();
        m_bus.setProgram(QStringLiteral("dbus-daemon"));
        m_bus.setArguments({QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                            QStringLiteral("--print-address")});
        m_bus.setProcessChannelMode(QProcess::SeparateChannels);
        dieWithTest(m_bus);
        m_bus.start();
        if (!m_bus.waitForStarted(5000) || !m_bus.waitForReadyRead(10000))
            return fail(error, QStringLiteral("dbus-daemon did not start: %1 %2")
                                   .arg(m_bus.errorString(), QString::fromLocal8Bit(m_bus.readAllStandardError())));
        m_address = QString::fromUtf8(m_bus.readLine()).trimmed();
        const QDBusConnection connection = QDBusConnection::connectToBus(m_address, m_name);
        if (!connection.isConnected())
            return fail(error,
                        QStringLiteral("cannot connect to the rig's bus: %1").arg(connection.lastError().message()));
        return true;
    }

    bool nameOnBus(const QString& name) const
    {
        return bus().interface() && bus().interface()->isServiceRegistered(name).value();
    }

    bool startMock(QProcess& process, const QString& templateName, const QString& busName, QString* error)
    {
        process.setProcessEnvironment(busEnvironment());
        process.setProgram(QString::fromLatin1(kPython));
        process.setArguments({QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--system"),
                              QStringLiteral("--template"), templateName});
        process.setStandardOutputFile(m_dir.filePath(templateName + QStringLiteral(".log")));
        process.setStandardErrorFile(m_dir.filePath(templateName + QStringLiteral(".log")), QIODevice::Append);
        dieWithTest(process);
        process.start();
        if (!process.waitForStarted(5000) || !poll(15000, [&] { return nameOnBus(busName); }))
            return fail(error,
                        QStringLiteral("the %1 stand-in did not take %2 on the rig's bus").arg(templateName, busName));
        return true;
    }

    // ModemManager asks PolicyKit before it unlocks, sends, stores or connects; the stand-in allows every action.
    bool startPolkitMock(QString* error)
    {
        if (!startMock(m_polkit, QStringLiteral("polkitd"), QStringLiteral("org.freedesktop.PolicyKit1"), error))
            return false;
        QDBusMessage allow = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.PolicyKit1"), QStringLiteral("/org/freedesktop/PolicyKit1/Authority"),
            QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("AllowUnknown"));
        allow << true;
        const QDBusMessage reply = bus().call(allow, QDBus::Block, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage)
            return fail(error,
                        QStringLiteral("the PolicyKit stand-in refused AllowUnknown: %1").arg(reply.errorMessage()));
        return true;
    }

    bool startCard(const QByteArray& scenario, const QStringList& faults, QString* error)
    {
        QFile file(m_dir.filePath(QStringLiteral("card.scn")));
        if (!file.open(QIODevice::WriteOnly) || file.write(scenario) != scenario.size())
            return fail(error, file.errorString());
        file.close();
        QString why;
        if (!m_sim.start(file.fileName(), faults, &why))
            return fail(error, QStringLiteral("cardsim did not start: %1").arg(why));
        for (const auto& [role, target] : {std::pair{QStringLiteral("at"), m_sim.controlPort()},
                                           std::pair{QStringLiteral("ppp"), m_sim.modemPort()}}) {
            QFile::remove(linkPath(role));
            if (!QFile::link(target, linkPath(role)))
                return fail(error, QStringLiteral("cannot link %1 to %2").arg(linkPath(role), target));
            m_links.append(linkPath(role));
        }
        return true;
    }

    bool startModemManager(QString* error)
    {
        m_modemManager.setProcessEnvironment(busEnvironment());
        // In a network namespace of its own (unshare execs it, so the process is ModemManager itself): the udev
        // events the rig sends there reach it alone, not a ModemManager the machine runs, which would take the
        // simulated card too. No logind on the rig's bus: it is told not to watch for suspend and resume.
        m_modemManager.setProgram(QStringLiteral("/usr/bin/unshare"));
        m_modemManager.setArguments({QStringLiteral("--net"), QStringLiteral("--"), QString::fromLatin1(kModemManager),
                                     QStringLiteral("--debug"), QStringLiteral("--log-level=DEBUG"),
                                     QStringLiteral("--log-file=") + logPath(), QStringLiteral("--log-timestamps"),
                                     QStringLiteral("--test-no-suspend-resume")});
        m_modemManager.setStandardOutputFile(m_dir.filePath(QStringLiteral("ModemManager.out")));
        m_modemManager.setStandardErrorFile(m_dir.filePath(QStringLiteral("ModemManager.out")), QIODevice::Append);
        dieWithTest(m_modemManager);
        m_modemManager.start();
        // It watches udev before it takes its name on the bus: once the name is there, the events reach it.
        if (!m_modemManager.waitForStarted(5000) ||
            !poll(20000, [&] { return nameOnBus(QString::fromLatin1(kService)); }))
            return failWithLog(error, QStringLiteral("ModemManager did not take its name on the rig's bus"));
        return true;
    }

    bool waitForModem(QString* error)
    {
        if (!announcePorts(error))
            return false;
        if (poll(30000, [&] { return !(m_modemPath = findModem()).isEmpty(); }))
            return true;
        return failWithLog(error, QStringLiteral("ModemManager made no modem of the card within 30 s"));
    }

    QString findModem() const
    {
        const QDBusMessage call = QDBusMessage::createMethodCall(
            QString::fromLatin1(kService), QStringLiteral("/org/freedesktop/ModemManager1"),
            QStringLiteral("org.freedesktop.DBus.ObjectManager"), QStringLiteral("GetManagedObjects"));
        const QDBusMessage reply = bus().call(call, QDBus::Block, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        // a{oa{sa{sv}}}: only the object paths are needed, and they come out of the argument's signature walk.
        const QDBusArgument objects = reply.arguments().constFirst().value<QDBusArgument>();
        objects.beginMap();
        while (!objects.atEnd()) {
            objects.beginMapEntry();
            QDBusObjectPath path;
            objects >> path;
            QVariantMap skipped;
            objects.beginMap();
            while (!objects.atEnd()) {
                objects.beginMapEntry();
                QString interface;
                objects >> interface >> skipped;
                objects.endMapEntry();
            }
            objects.endMap();
            objects.endMapEntry();
            if (path.path().startsWith(QLatin1String("/org/freedesktop/ModemManager1/Modem/")))
                return path.path();
        }
        return {};
    }

    // MurmurHash2 (seed 0) over the string's bytes, four at a time in the machine's order: the hash libudev puts
    // in its monitor header so that a receiver's socket filter can match the subsystem without reading further.
    static quint32 murmurHash2(const QByteArray& text)
    {
        constexpr quint32 m = 0x5bd1e995;
        quint32 h = quint32(text.size());
        qsizetype i = 0;
        for (; i + 4 <= text.size(); i += 4) {
            quint32 k = 0;
            std::memcpy(&k, text.constData() + i, 4);
            k *= m;
            k ^= k >> 24;
            k *= m;
            h = h * m ^ k;
        }
        const auto byte = [&](qsizetype at) { return quint32(quint8(text[at])); };
        switch (text.size() - i) {
        case 3:
            h ^= byte(i + 2) << 16;
            [[fallthrough]];
        case 2:
            h ^= byte(i + 1) << 8;
            [[fallthrough]];
        case 1:
            h ^= byte(i);
            h *= m;
        }
        h ^= h >> 13;
        h *= m;
        h ^= h >> 15;
        return h;
    }

    // One udev "add" event as udevd multicasts it to its monitors (netlink group 2): the header "libudev\0", the
    // magic 0xfeedcafe and the subsystem/devtype hashes in network order, the sizes and the offset of the
    // properties in the machine's, a tag bloom filter (no tags: zero), then KEY=value strings each ending in NUL.
    // Both ports carry the same ID_MM_PHYSDEV_UID and parent path, so ModemManager makes one modem of them, and a
    // port type hint, so the roles are certain. ID_MM_CANDIDATE and ID_MM_DEVICE_PROCESS are what Debian's udev
    // rules would have set.
    bool announce(const QString& role, int sequence, QString* error) const
    {
        const QString parent = QStringLiteral("/devices/pci0000:00/0000:00:00.0/") + m_name;
        const QList<std::pair<QString, QString>> properties = {
            {QStringLiteral("ACTION"), QStringLiteral("add")},
            {QStringLiteral("DEVPATH"), parent + QStringLiteral("/tty/") + m_name + QLatin1Char('-') + role},
            {QStringLiteral("SUBSYSTEM"), QStringLiteral("tty")},
            {QStringLiteral("DEVNAME"), linkPath(role)},
            {QStringLiteral("SEQNUM"), QString::number(sequence)},
            {QStringLiteral("ID_MM_CANDIDATE"), QStringLiteral("1")},
            {QStringLiteral("ID_MM_DEVICE_PROCESS"), QStringLiteral("1")},
            {QStringLiteral("ID_MM_PHYSDEV_UID"), m_name},
            {role == QLatin1String("at") ? QStringLiteral("ID_MM_PORT_TYPE_AT_PRIMARY")
                                         : QStringLiteral("ID_MM_PORT_TYPE_AT_PPP"),
             QStringLiteral("1")}};
        QByteArray body;
        for (const auto& [key, value] : properties)
            body += key.toUtf8() + '=' + value.toUtf8() + '\0';
        constexpr quint32 headerSize = 40;
        QByteArray message("libudev\0", 8);
        const auto put = [&message](quint32 value, bool network) {
            const quint32 stored = network ? qToBigEndian(value) : value;
            message.append(reinterpret_cast<const char*>(&stored), 4);
        };
        put(0xfeedcafe, true);
        put(headerSize, false);
        put(headerSize, false);
        put(quint32(body.size()), false);
        put(murmurHash2("tty"), true);
        put(0, true); // no devtype
        put(0, true); // tag bloom filter, high and low word: no tags
        put(0, true);
        message += body;

        // The socket is made in ModemManager's network namespace, on a thread of its own: setns moves only the
        // calling thread, and a socket stays in the namespace it was made in.
        int fd = -1;
        int madeError = 0;
        const QByteArray ns = QByteArrayLiteral("/proc/") + QByteArray::number(m_modemManager.processId()) + "/ns/net";
        std::thread([&] {
            const int nsFd = ::open(ns.constData(), O_RDONLY | O_CLOEXEC);
            if (nsFd >= 0 && ::setns(nsFd, CLONE_NEWNET) == 0)
                fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT);
            madeError = errno;
            if (nsFd >= 0)
                ::close(nsFd);
        }).join();
        if (fd < 0)
            return fail(error, QStringLiteral("no netlink socket in ModemManager's namespace: %1")
                                   .arg(QString::fromLocal8Bit(strerror(madeError))));
        sockaddr_nl to{};
        to.nl_family = AF_NETLINK;
        to.nl_groups = 2; // libudev's monitor group; 1 is the kernel's
        const ssize_t sent = ::sendto(fd, message.constData(), size_t(message.size()), 0,
                                      reinterpret_cast<const sockaddr*>(&to), sizeof to);
        const int sendError = errno;
        ::close(fd);
        if (sent != message.size())
            return fail(
                error,
                QStringLiteral("the udev event did not go out: %1").arg(QString::fromLocal8Bit(strerror(sendError))));
        return true;
    }

    bool announcePorts(QString* error)
    {
        static int sequence = 90000;
        return announce(QStringLiteral("at"), ++sequence, error) && announce(QStringLiteral("ppp"), ++sequence, error);
    }

    // Links a rig of an earlier test process left behind when that process was killed: its pid is gone.
    static void removeStaleLinks()
    {
        static const QRegularExpression rigLink(QStringLiteral("^cardsim(\\d+)-\\d+-(at|ppp)$"));
        const QStringList names = QDir(QStringLiteral("/dev")).entryList(QDir::System | QDir::NoDotAndDotDot);
        for (const QString& name : names) {
            const QRegularExpressionMatch m = rigLink.match(name);
            if (m.hasMatch() && !QFileInfo::exists(QStringLiteral("/proc/") + m.captured(1)))
                QFile::remove(QStringLiteral("/dev/") + name);
        }
    }

    void stop()
    {
        endProcess(m_modemManager);
        endProcess(m_polkit);
        m_sim.stop();
        if (!m_name.isEmpty())
            QDBusConnection::disconnectFromBus(m_name);
        endProcess(m_bus);
        for (const QString& link : std::as_const(m_links))
            QFile::remove(link);
        m_links.clear();
        QFile::remove(socketPath());
    }

    QTemporaryDir m_dir;
    QString m_name;
    QString m_address;
    QString m_modemPath;
    QStringList m_links;
    QProcess m_bus;
    QProcess m_polkit;
    QProcess m_modemManager;
    CardSimProcess m_sim;
};
