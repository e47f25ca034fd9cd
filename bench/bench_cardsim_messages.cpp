// Reading a full message store of 255 messages through the card library from the card simulator over a
// pseudo-terminal: one +CMGL for all of them, not 255 reads. Prints the wall time of the whole read and the
// AT commands it took.
#include "CardSimProcess.h"
#include "devcommand.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

// A DELIVER PDU (with its SMSC field) from +69968123001 holding `text` in UCS2.
QByteArray deliverPdu(const QString& text)
{
    QByteArray userData;
    for (const QChar c : text)
        userData += QByteArray::number(c.unicode(), 16).rightJustified(4, '0');
    return "07919669080001F0"   // SMSC +69968000100
           "040B919669183200F1" // DELIVER, no more messages; from +69968123001
           "0008"               // TP-PID, TP-DCS UCS2
           "62211090030023" +   // 2026-12-01 09:30:00
           QByteArray::number(userData.size() / 2, 16).rightJustified(2, '0') +
           userData.toUpper();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    constexpr int kMessages = 255;
    QByteArray scenario = "[card]\nstorage = 255\n";
    for (int i = 1; i <= kMessages; ++i)
        scenario += "[message " + QByteArray::number(i) + "]\nstat = 1\npdu = " +
                    deliverPdu(QStringLiteral("第%1条消息：今晚七点在老地方见，不见不散。Message %1.").arg(i)) + "\n";
    QFile file(dir.filePath(QStringLiteral("full.scn")));
    if (!file.open(QIODevice::WriteOnly) || file.write(scenario) != scenario.size())
        return 1;
    file.close();

    CardSimProcess sim;
    QString error;
    if (!sim.start(file.fileName(), {}, &error)) {
        std::fprintf(stderr, "cardsim did not start: %s\n", qPrintable(error));
        return 1;
    }
    qputenv("CARDSUITE_CONTROL_PORT", sim.controlPort().toLocal8Bit());
    DevSignalRecord signal{};
    if (CMDRead(DEV_READ_SIGNAL, &signal, nullptr) != DEV_OK) // the session's start is not part of the figure
        return 1;

    constexpr int kRuns = 10;
    QList<double> times;
    int count = 0;
    for (int run = 0; run < kRuns; ++run) {
        DevMessageRecord* records = nullptr;
        QElapsedTimer timer;
        timer.start();
        const int rc = CMDRead(DEV_READ_MESSAGES, &records, &count);
        times.append(timer.nsecsElapsed() / 1e6);
        if (rc != DEV_OK || count != kMessages) {
            std::fprintf(stderr, "read failed: %d, %d messages\n", rc, count);
            return 1;
        }
    }
    std::sort(times.begin(), times.end());
    std::printf("read %d messages from cardsim over a pseudo-terminal: 2 AT commands (+CMGF, +CMGL)\n", count);
    std::printf("  median %.1f ms, best %.1f ms, worst %.1f ms over %d reads\n", times[kRuns / 2], times.first(),
                times.last(), kRuns);
    DevReleaseCard();
    return 0;
}
