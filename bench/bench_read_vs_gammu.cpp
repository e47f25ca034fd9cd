// Reading a full store of 255 messages from the card simulator over a pseudo-terminal, in one run: the card
// library (DEV_READ_MESSAGES: listed, decoded, parts joined) against Debian's libgammu doing the same work
// through its C API (GSM_GetNextSMS over the whole store, then GSM_LinkSMS to join the parts). The store
// mixes GSM 7-bit and UCS2 messages, messages in two parts and status reports. Prints the median, best and
// worst of each and the ratio of the medians; the library's read should be at or below gammu's.
#include "CardSimProcess.h"
#include "FullStore.h"
#include "devcommand.h"

#include <gammu.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

constexpr int kRuns = 15;

bool readWithLibrary(QList<double>* times, int* shown)
{
    DevSignalRecord signal{};
    if (CMDRead(DEV_READ_SIGNAL, &signal, nullptr) != DEV_OK) // the session's start is not part of the figure
        return false;
    for (int run = 0; run < kRuns; ++run) {
        DevMessageRecord* records = nullptr;
        QElapsedTimer timer;
        timer.start();
        const int rc = CMDRead(DEV_READ_MESSAGES, &records, shown);
        times->append(timer.nsecsElapsed() / 1e6);
        if (rc != DEV_OK)
            return false;
    }
    DevReleaseCard(); // the port is the card library's alone while it holds it
    return true;
}

// One read of the whole store, as "gammu geteachsms" does it: every part, then the parts joined.
int readWithGammu(GSM_StateMachine* s)
{
    std::vector<GSM_MultiSMSMessage*> parts;
    GSM_MultiSMSMessage sms{};
    sms.SMS[0].Folder = 0;
    for (GSM_Error error = GSM_GetNextSMS(s, &sms, TRUE); error == ERR_NONE; error = GSM_GetNextSMS(s, &sms, FALSE))
        parts.push_back(new GSM_MultiSMSMessage(sms));
    parts.push_back(nullptr);
    std::vector<GSM_MultiSMSMessage*> joined(parts.size(), nullptr);
    int messages = 0;
    if (GSM_LinkSMS(GSM_GetDebug(s), parts.data(), joined.data(), FALSE) == ERR_NONE) {
        for (GSM_MultiSMSMessage* m : joined) {
            messages += m ? 1 : 0;
            delete m;
        }
    }
    for (GSM_MultiSMSMessage* m : parts)
        delete m;
    return messages;
}

bool readWithGammuLibrary(const QString& config, QList<double>* times, int* shown)
{
    GSM_StateMachine* s = GSM_AllocStateMachine();
    INI_Section* ini = nullptr;
    const QByteArray path = QFile::encodeName(config);
    bool ok =
        GSM_FindGammuRC(&ini, path.constData()) == ERR_NONE && GSM_ReadConfig(ini, GSM_GetConfig(s, 0), 0) == ERR_NONE;
    INI_Free(ini);
    GSM_SetConfigNum(s, 1);
    ok = ok && GSM_InitConnection(s, 1) == ERR_NONE;
    for (int run = 0; ok && run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        *shown = readWithGammu(s);
        times->append(timer.nsecsElapsed() / 1e6);
    }
    if (ok)
        GSM_TerminateConnection(s);
    GSM_FreeStateMachine(s);
    return ok;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    const QByteArray scenario = fullstore::scenario();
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
    QFile config(dir.filePath(QStringLiteral("gammurc")));
    if (!config.open(QIODevice::WriteOnly))
        return 1;
    config.write("[gammu]\ndevice = " + sim.controlPort().toLocal8Bit() + "\nconnection = at\n");
    config.close();

    QList<double> library;
    QList<double> gammu;
    int libraryShown = 0;
    int gammuShown = 0;
    if (!readWithLibrary(&library, &libraryShown)) {
        std::fprintf(stderr, "the card library's read failed\n");
        return 1;
    }
    if (!readWithGammuLibrary(config.fileName(), &gammu, &gammuShown)) {
        std::fprintf(stderr, "libgammu's read failed\n");
        return 1;
    }
    const fullstore::Figures l = fullstore::figures(library);
    const fullstore::Figures g = fullstore::figures(gammu);
    std::printf("reading %d stored PDUs (100 GSM, 80 UCS2, 20 in two parts, 35 status reports) from cardsim, "
                "%d runs each\n",
                fullstore::kSlots, kRuns);
    std::printf("  card library: median %6.1f ms, best %6.1f, worst %6.1f  (%d messages)\n", l.median, l.best, l.worst,
                libraryShown);
    std::printf("  libgammu:     median %6.1f ms, best %6.1f, worst %6.1f  (%d messages, status reports included)\n",
                g.median, g.best, g.worst, gammuShown);
    std::printf("  library / gammu median: %.2f\n", l.median / g.median);
    return 0;
}
