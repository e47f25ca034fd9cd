// Prints figures, is not a test. Two parts:
//  1. Idle wake-ups of the whole program: the context switches (voluntary and involuntary) of all its
//     threads per second, counted over 30 s from 8 s after start, with no card and with the simulated card
//     idle, beside an empty Qt window's. Targets: at most 0.2/s with no card, 1/s with the simulated card.
//  2. Arrival latency: a message injected into cardsim until it is stored and listed in the message window,
//     20 messages, in one process with the main window on the simulated card. Target: 95th percentile at
//     most 100 ms.
#include "CardSimProcess.h"
#include "MessageBox.h"
#include "SmsSubmit.h"
#include "d_mainWindow.h"
#include "smsManage.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kSettleMs = 8000;
constexpr int kCountMs = 30000;
constexpr int kMessages = 20;

// A different message each time: the store takes a message in once (number, time and text).
QByteArray message(int i)
{
    const DeliverRequest request{QStringLiteral("+18005551212"), QStringLiteral("arrival %1").arg(i),
                                 QDateTime::currentDateTime(), 0};
    return encodeDeliverPdus(request).parts.value(0).pdu.toHex().toUpper();
}

// A ready card: no PIN asked, registered at home.
const QByteArray kScenario = "[card]\nnumber = +69968123000\n[sim]\npin_enabled = 0\n[network]\nregistration = home\n";

// Starts cardsim with the ready card, its scenario file in `dir`.
bool startSim(CardSimProcess& sim, const QTemporaryDir& dir)
{
    QFile file(dir.filePath(QStringLiteral("card.scn")));
    if (!file.open(QIODevice::WriteOnly) || file.write(kScenario) != kScenario.size())
        return false;
    file.close();
    QString error;
    if (!sim.start(file.fileName(), {}, &error)) {
        std::printf("cardsim did not start: %s\n", qPrintable(error));
        return false;
    }
    return true;
}

// Voluntary plus involuntary context switches of every thread of `pid`.
qint64 contextSwitches(qint64 pid)
{
    qint64 total = 0;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks.filePath(task + QStringLiteral("/status")));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
                total += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        }
    }
    return total;
}

// Wake-ups per second of `program` started with `env`, or -1 when it did not stay up.
double wakeUps(const QString& program, const QStringList& args, const QProcessEnvironment& env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, args);
    if (!process.waitForStarted(5000))
        return -1;
    QTest::qWait(kSettleMs);
    const qint64 before = contextSwitches(process.processId());
    QTest::qWait(kCountMs);
    const qint64 after = contextSwitches(process.processId());
    const bool running = process.state() == QProcess::Running;
    process.terminate();
    if (!process.waitForFinished(5000))
        process.kill();
    return running ? double(after - before) * 1000.0 / kCountMs : -1;
}

QProcessEnvironment programEnvironment(const QString& home, const QString& runtime)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CARDSUITE_HOME"), home);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

void idleFigures()
{
    QTemporaryDir home, runtime, sysfs;
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = programEnvironment(home.path(), runtime.path());
    env.insert(QStringLiteral("CARDSUITE_SYSFS_ROOT"), sysfs.path()); // no USB device: no card
    const double empty = wakeUps(QCoreApplication::applicationFilePath(), {QStringLiteral("--empty-window")}, env);
    const double noCard = wakeUps(QStringLiteral(CARDSUITE_PATH), {}, env);

    CardSimProcess sim;
    QTemporaryDir simHome;
    if (!startSim(sim, simHome))
        return;
    env = programEnvironment(simHome.path(), runtime.path());
    env.insert(QStringLiteral("CARDSUITE_CONTROL_PORT"), sim.controlPort());
    env.insert(QStringLiteral("CARDSUITE_MODEM_PORT"), sim.modemPort());
    env.insert(QStringLiteral("CARDSUITE_SIMULATED"), QStringLiteral("1"));
    const double simulated = wakeUps(QStringLiteral(CARDSUITE_PATH), {}, env);
    std::printf("idle wake-ups per second (context switches of all threads, %d s from %d s after start)\n",
                kCountMs / 1000, kSettleMs / 1000);
    std::printf("  empty Qt window      %6.2f\n", empty);
    std::printf("  program, no card     %6.2f   (target <= 0.2)\n", noCard);
    std::printf("  program, cardsim     %6.2f   (target <= 1)\n", simulated);
}

void arrivalFigures()
{
    QTemporaryDir home;
    QDir::setCurrent(home.path());
    CardSimProcess sim;
    if (!startSim(sim, home))
        return;
    qputenv("CARDSUITE_CONTROL_PORT", sim.controlPort().toLocal8Bit());
    qputenv("CARDSUITE_MODEM_PORT", sim.modemPort().toLocal8Bit());
    for (int i = 0; i < 4 * kMessages; ++i)
        MessageBox::setNextAnswer(QMessageBox::Ok); // the arrival notices
    d_mainWindow window;
    window.show();
    smsManage* messages = window.messageWindow();
    QTest::qWait(3000); // the card is found and its storage read once
    QList<double> latencies;
    for (int i = 0; i < kMessages; ++i) {
        const int before = messages->unreadCount();
        QElapsedTimer clock;
        clock.start();
        if (!sim.steer(QStringLiteral("sms ") + QString::fromLatin1(message(i))))
            break;
        while (messages->unreadCount() == before && clock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        if (messages->unreadCount() == before) {
            std::printf("arrival latency: message %d did not show within 10 s\n", i + 1);
            return;
        }
        latencies.append(double(clock.nsecsElapsed()) / 1e6);
        QTest::qWait(100);
    }
    std::sort(latencies.begin(), latencies.end());
    if (latencies.size() < kMessages) {
        std::printf("arrival latency: only %d of %d messages were injected\n", int(latencies.size()), kMessages);
        return;
    }
    const auto at = [&latencies](double q) {
        return latencies.at(qMin(int(q * latencies.size()), int(latencies.size()) - 1));
    };
    std::printf("arrival latency, injected into cardsim until listed in the message window (%d messages)\n", kMessages);
    std::printf("  median %7.1f ms   95th percentile %7.1f ms (target <= 100)   max %7.1f ms\n", at(0.5), at(0.95),
                latencies.last());
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.contains(QStringLiteral("--empty-window"))) { // the yardstick: an empty window of the same size
        QMainWindow window;
        window.setFixedSize(800, 534);
        window.show();
        return QApplication::exec();
    }
    if (!args.contains(QStringLiteral("--arrival-only")))
        idleFigures();
    if (!args.contains(QStringLiteral("--idle-only")))
        arrivalFigures();
    return 0;
}
