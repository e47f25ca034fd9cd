// Reading a full store of 255 messages (GSM 7-bit and UCS2, messages in two parts, status reports) through each
// road to the card, in one run: the direct road (the card object's own AT session on cardsim's ports) against the
// ModemManager road (Debian's ModemManager driving another cardsim, asked over D-Bus for its list and each
// message's properties). Prints the median, best and worst of each and the ratio of the medians: a figure to
// watch. ModemManager reads the card once when it switches the modem on; the road then costs the bus round trips.
// Needs root (ModemManager's rig); says why and leaves otherwise.
#include "CardSimProcess.h"
#include "FullStore.h"
#include "ModemManagerCard.h"
#include "ModemManagerRig.h"
#include "SessionCard.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int kRuns = 15;

// Reads the whole store `kRuns` times; the messages each read showed go to `shown`.
fullstore::Figures time(Card& card, int* shown)
{
    QList<double> times;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        const CardReply<QList<CardMessage>> read = card.messages();
        times.append(timer.nsecsElapsed() / 1e6);
        *shown = read.ok() ? int(read.value.size()) : -1;
    }
    return fullstore::figures(times);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QString why;
    if (!ModemManagerRig::available(&why)) {
        std::printf("bench_mm_read: skipped: %s\n", qPrintable(why));
        return 0;
    }
    const QByteArray scenario = fullstore::scenario();

    // The direct road on a cardsim of its own.
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("full.scn")));
    if (!file.open(QIODevice::WriteOnly) || file.write(scenario) != scenario.size())
        return 1;
    file.close();
    CardSimProcess sim;
    if (!sim.start(file.fileName(), {}, &why)) {
        std::fprintf(stderr, "cardsim did not start: %s\n", qPrintable(why));
        return 1;
    }
    const CardPorts ports{sim.controlPort(), sim.modemPort()};
    SessionCard direct([ports](CardPorts* out) {
        *out = ports;
        return 0;
    });
    int directShown = 0;
    const fullstore::Figures directTimes = time(direct, &directShown);
    direct.release();

    // The ModemManager road: the modem switched on, and its list complete, before the clock starts.
    ModemManagerRig rig;
    if (!rig.start(scenario, &why)) {
        std::fprintf(stderr, "ModemManager's rig did not start: %s\n", qPrintable(why));
        return 1;
    }
    ModemManagerCard mm(QDBusConnection::connectToBus(rig.busAddress(), QStringLiteral("bench")));
    QElapsedTimer loading;
    loading.start();
    int mmShown = 0;
    while (loading.elapsed() < 120000) {
        mm.state(); // switches the modem on
        const CardReply<QList<CardMessage>> read = mm.messages();
        if (read.ok() && read.value.size() >= directShown)
            break;
        QThread::msleep(200);
    }
    const double loadSeconds = loading.elapsed() / 1000.0;
    const fullstore::Figures mmTimes = time(mm, &mmShown);

    std::printf("255-message store, %d reads each\n", kRuns);
    std::printf("  direct road:        median %.1f ms (best %.1f, worst %.1f), %d messages shown\n", directTimes.median,
                directTimes.best, directTimes.worst, directShown);
    std::printf("  ModemManager road:  median %.1f ms (best %.1f, worst %.1f), %d messages shown\n", mmTimes.median,
                mmTimes.best, mmTimes.worst, mmShown);
    std::printf("  ModemManager's own first read of the card when switched on: %.1f s\n", loadSeconds);
    std::printf("  ratio ModemManager/direct (medians): %.2f (a figure to watch, no goal yet)\n",
                directTimes.median > 0 ? mmTimes.median / directTimes.median : 0.0);
    return mmShown == directShown ? 0 : 1;
}
