// cardsim: a data card on two pseudo-terminals, for running cardsuite and its tests without hardware.
#include "Scenario.h"
#include "SimCard.h"
#include "SimPort.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

// The ports bind the card and faults by reference, so those two are declared first and built
// before the ports. commands counts commands for vanishAfter, and rssiStep drives the flood's
// values.
struct Simulator {
    SimCard card;
    SimFaults faults;
    SimPort control{SimPort::Kind::Control, card, faults};
    SimPort modem{SimPort::Kind::Modem, card, faults};
    QTimer flood;
    int commands = 0;
    int rssiStep = 0;
};

// Commands on standard input steer a running simulator (tests use them to switch faults on and off):
//   fault NAME[=VALUE]   as --fault        sms PDUHEX   a message arrives from the network
//   drop                 the data call drops (NO CARRIER)   vanish   the card is pulled out   quit
//   announce INDEX       +CMTI for that message once more   count NAME   prints "count NAME N", the times the
//                                                                        command NAME ("+CMGR") ran
//   ussd STATUS TEXT     the network sends a USSD message of its own (status 1 asks for an answer)
void steer(Simulator& sim, const QByteArray& line)
{
    // "ussd 1 Hello there" splits into word "ussd" and rest "1 Hello there".
    const qsizetype space = line.indexOf(' ');
    const QByteArray word = space < 0 ? line : line.left(space);
    const QString rest = QString::fromUtf8(line.mid(word.size()).trimmed());
    if (word == "fault" && applyFault(rest, sim.card, sim.faults)) {
        // The flood timer runs only while floodMs is positive, and its interval is never set below
        // 1 ms.
        sim.flood.setInterval(std::max(sim.faults.floodMs, 1));
        sim.faults.floodMs > 0 ? sim.flood.start() : sim.flood.stop();
    } else if (word == "sms" && !rest.isEmpty()) {
        sim.card.receive(rest.toLatin1());
    } else if (word == "announce" && !rest.isEmpty()) {
        sim.card.announceAgain(rest.toInt());
    } else if (word == "count" && !rest.isEmpty()) {
        // The name is uppercased, so "count +cmgr" reports +CMGR; a command that never ran reports
        // 0.
        std::printf("count %s %d\n", qPrintable(rest), sim.card.commandCounts.value(rest.toLatin1().toUpper()));
    } else if (word == "ussd" && !rest.isEmpty()) {
        const qsizetype gap = rest.indexOf(u' ');
        // With no space, gap is -1 and the whole rest is parsed as the status with empty text:
        // "ussd 2" gives status 2.
        sim.card.ussdFromNetwork(rest.left(gap).toInt(), gap < 0 ? QString() : rest.mid(gap + 1));
    } else if (word == "drop") {
        sim.modem.dropCarrier();
    } else if (word == "vanish") {
        sim.control.vanish();
        sim.modem.vanish();
    } else if (word == "quit") {
        QCoreApplication::quit();
    } else {
        // An unknown word, a fault that applyFault rejects or a command missing its argument gets
        // no "ok" line.
        std::fprintf(stderr, "cardsim: unknown steering command: %s\n", line.constData());
        return;
    }
    // Each recognised command is acknowledged on stdout and flushed at once, so a test reading the
    // pipe sees it without delay.
    std::printf("ok %s\n", line.constData());
    std::fflush(stdout);
}

// Any existing entry at the path is removed first, so a link left from an earlier run is replaced.
void link(const QString& dir, const QString& name, const QString& target)
{
    const QString path = dir + QLatin1Char('/') + name;
    QFile::remove(path);
    QFile::link(target, path);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("cardsim"));
    // With SIGPIPE ignored, a write to a reader that has gone returns an error instead of ending
    // the process. SIGTERM leaves the event loop, so the links below are still removed.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGTERM, [](int) { QCoreApplication::quit(); });

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A simulated 3G data card on two pseudo-terminals."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("scenario"), QStringLiteral("Card state to start from."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("link-dir"), QStringLiteral("Put 'control' and 'modem' links to the ports here."),
                      QStringLiteral("dir")});
    parser.addOption({QStringLiteral("tcp"), QStringLiteral("Serve the control port on 127.0.0.1:port too."),
                      QStringLiteral("port")});
    parser.addOption(
        {QStringLiteral("fault"), QStringLiteral("Switch a fault on (repeatable)."), QStringLiteral("name[=value]")});
    parser.process(app);

    // Bad scenario or fault arguments exit with 2, and ports that cannot be opened or served exit
    // with 1.
    Simulator sim;
    QString error;
    if (parser.isSet(QStringLiteral("scenario")) &&
        !loadScenario(parser.value(QStringLiteral("scenario")), sim.card, sim.faults, &error)) {
        std::fprintf(stderr, "cardsim: %s\n", qPrintable(error));
        return 2;
    }
    // Fault switches are applied after the scenario has loaded, in the order given.
    for (const QString& sw : parser.values(QStringLiteral("fault"))) {
        if (!applyFault(sw, sim.card, sim.faults)) {
            std::fprintf(stderr, "cardsim: unknown fault switch: %s\n", qPrintable(sw));
            return 2;
        }
    }
    sim.card.powerUp();
    if (!sim.control.open(&error) || !sim.modem.open(&error)) {
        std::fprintf(stderr, "cardsim: %s\n", qPrintable(error));
        return 1;
    }
    if (parser.isSet(QStringLiteral("tcp")) &&
        !sim.control.listenTcp(quint16(parser.value(QStringLiteral("tcp")).toUInt()), &error)) {
        std::fprintf(stderr, "cardsim: tcp: %s\n", qPrintable(error));
        return 1;
    }

    // Unsolicited codes go to the control port only; a call that ends drops the carrier on the
    // modem port.
    QObject::connect(&sim.card, &SimCard::unsolicited, &sim.control, &SimPort::sendUnsolicited);
    QObject::connect(&sim.card, &SimCard::dataCallEnded, &sim.modem, &SimPort::dropCarrier);
    QObject::connect(&sim.flood, &QTimer::timeout, &sim.control, [&sim] {
        // rssiStep cycles 1 to 9 and then 0, so the lines run ^RSSI:16 up to ^RSSI:24, then
        // ^RSSI:15, and repeat.
        sim.rssiStep = (sim.rssiStep + 1) % 10;
        sim.control.sendUnsolicited("^RSSI:" + QByteArray::number(15 + sim.rssiStep));
    });
    if (sim.faults.floodMs > 0)
        sim.flood.start(sim.faults.floodMs);
    // Commands from both ports share one count. With vanishAfter 3, the fourth command makes it 4
    // > 3 and both ports vanish; with vanishAfter 0 nothing is counted.
    for (SimPort* port : {&sim.control, &sim.modem}) {
        QObject::connect(port, &SimPort::commandReceived, &app, [&sim] {
            if (sim.faults.vanishAfter > 0 && ++sim.commands > sim.faults.vanishAfter) {
                sim.control.vanish();
                sim.modem.vanish();
            }
        });
    }

    // The links point at the pseudo-terminals' slave paths and are removed again once the event
    // loop ends.
    const QString linkDir = parser.value(QStringLiteral("link-dir"));
    if (!linkDir.isEmpty()) {
        QDir().mkpath(linkDir);
        link(linkDir, QStringLiteral("control"), sim.control.path());
        link(linkDir, QStringLiteral("modem"), sim.modem.path());
    }
    // pending keeps a partial line across reads; each complete line is trimmed, and empty lines
    // are skipped.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // On end of input or a read error the notifier is switched off so it stops firing.
        if (n <= 0) {
            input.setEnabled(false); // no steering: run until terminated
            return;
        }
        pending.append(buffer, n);
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            if (!line.isEmpty())
                steer(sim, line);
        }
    });

    // The slave paths are printed first, so whoever started the simulator learns where the ports
    // are.
    std::printf("control=%s modem=%s\n", qPrintable(sim.control.path()), qPrintable(sim.modem.path()));
    std::fflush(stdout);
    const int code = QCoreApplication::exec();
    if (!linkDir.isEmpty()) {
        QFile::remove(linkDir + QStringLiteral("/control"));
        QFile::remove(linkDir + QStringLiteral("/modem"));
    }
    return code;
}
