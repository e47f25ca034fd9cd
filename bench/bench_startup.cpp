// Start-up cost of the main window against an empty Qt 6 window of the same size, side by side in one run:
// the time from starting the process to its first paint, the memory it holds then, and the memory it holds
// 3 s later, idle, once the work that follows the first paint is done. Memory is given as the resident set
// and its anonymous part (RssAnon: the heap and the stacks). Each program runs alternately; the medians and
// their ratios are printed. Run it under the display to be measured (xvfb-run bench/bench_startup, or
// QT_QPA_PLATFORM=offscreen). Without a session bus (a bare xvfb-run) it starts one of its own for both
// programs, as every desktop session has one: Qt's accessibility bridge connects to it when the first label is
// given its text, and with no bus at all D-Bus would launch one through dbus-launch at every start, a cost no
// desktop user pays.
#include "AppSettings.h"
#include "d_setINI.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

struct Sample {
    double ms = 0;
    double paintKb = 0;
    double paintAnonKb = 0;
    double idleKb = 0;
    double idleAnonKb = 0;
};

// "<what> <resident kB> <anonymous kB>" from the probe; false when the line is another.
bool readReport(QProcess& process, const QByteArray& what, double* kb, double* anonKb)
{
    while (!process.canReadLine()) {
        if (!process.waitForReadyRead(20000))
            return false;
    }
    const QList<QByteArray> fields = process.readLine().trimmed().split(' ');
    *kb = fields.value(1).toDouble();
    *anonKb = fields.value(2).toDouble();
    return fields.value(0) == what;
}

bool runOnce(const QString& program, const QProcessEnvironment& env, Sample* sample, const QStringList& args = {})
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    process.start(program, args);
    if (!process.waitForStarted(10000))
        return false;
    while (!process.canReadLine()) {
        if (!process.waitForReadyRead(20000))
            return false;
    }
    sample->ms = double(timer.nsecsElapsed()) / 1e6;
    const bool painted = readReport(process, "painted", &sample->paintKb, &sample->paintAnonKb);
    const bool idle = painted && readReport(process, "idle", &sample->idleKb, &sample->idleAnonKb);
    process.waitForFinished(5000);
    return painted && idle;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

// The quartile `q` (1 or 3) of the values: the middle half of the rounds lies between the first and the third.
double quartile(QList<double> values, int q)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[(values.size() - 1) * q / 4];
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 9;
    QTemporaryDir home;
    // The defaults name the phone book database in the current folder, as the program's first start does in
    // its data folder.
    QDir::setCurrent(home.path());
    {
        d_setINI ini(home.filePath(QStringLiteral("AppSetting.ini")));
        ini.writeDefaults(QDate::currentDate());
        ini.sync();
        writeDefaultProfile(home.filePath(QStringLiteral("Profile.ini")));
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QProcess sessionBus;
    const char* busNote = "the desktop's";
    if (!env.contains(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"))) {
        sessionBus.start(QStringLiteral("dbus-daemon"),
                         {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        const QByteArray address = sessionBus.waitForReadyRead(5000) ? sessionBus.readLine().trimmed() : QByteArray();
        if (address.isEmpty()) {
            std::fprintf(stderr, "bench_startup: no session bus and dbus-daemon did not start one\n");
            return 1;
        }
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(address));
        busNote = "a private one";
    }
    const auto stopBus = qScopeGuard([&sessionBus] {
        sessionBus.terminate();
        sessionBus.waitForFinished(3000);
    });
    env.insert(QStringLiteral("CARDSUITE_HOME"), home.path());
    env.insert(QStringLiteral("CARDSUITE_STARTUP_PROBE"), QStringLiteral("1"));

    // One list per figure, for each program.
    struct Figures {
        QList<double> ms, paintKb, paintAnonKb, idleKb, idleAnonKb;
        void add(const Sample& s)
        {
            ms << s.ms;
            paintKb << s.paintKb;
            paintAnonKb << s.paintAnonKb;
            idleKb << s.idleKb;
            idleAnonKb << s.idleAnonKb;
        }
    } suite, empty, text;
    for (int i = 0; i < rounds + 1; ++i) {
        Sample suiteRun, emptyRun, textRun;
        if (!runOnce(QStringLiteral(CARDSUITE_BINARY), env, &suiteRun) ||
            !runOnce(QStringLiteral(EMPTY_WINDOW_BINARY), env, &emptyRun) ||
            !runOnce(QStringLiteral(EMPTY_WINDOW_BINARY), env, &textRun, {QStringLiteral("--text")})) {
            std::fprintf(stderr, "bench_startup: a program did not report its first paint and its idle memory\n");
            return 1;
        }
        if (i == 0)
            continue; // the first round warms the disk cache for both
        suite.add(suiteRun);
        empty.add(emptyRun);
        text.add(textRun);
    }
    std::printf("platform: %s, session bus: %s, %d rounds, medians\n",
                qPrintable(qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("default"))), busNote, rounds);
    const double sMs = median(suite.ms), eMs = median(empty.ms);
    std::printf("first paint: cardsuite %.1f ms, empty window %.1f ms, ratio %.2f (goal <= 1.2 on a quiet machine)\n",
                sMs, eMs, sMs / eMs);
    const double tMs = median(text.ms);
    std::printf("  for scale: the empty window with one line of text %.1f ms, ratio %.2f to the empty one; cardsuite "
                "%.2f to it\n",
                tMs, tMs / eMs, sMs / tMs);
    // Start-up times of one program spread widely from round to round on a small machine; the middle half of
    // the rounds shows how far one run's medians can be trusted.
    const auto spread = [](const char* what, const QList<double>& ms) {
        std::printf("  middle half of the rounds, %s: %.1f to %.1f ms\n", what, quartile(ms, 1), quartile(ms, 3));
    };
    spread("cardsuite", suite.ms);
    spread("empty window", empty.ms);
    spread("one line of text", text.ms);
    const auto memoryLine = [](const char* what, const QList<double>& s, const QList<double>& e, const char* goal) {
        std::printf("%-40s cardsuite %5.1f MiB, empty window %5.1f MiB, ratio %.2f%s\n", what, median(s) / 1024,
                    median(e) / 1024, median(s) / median(e), goal);
    };
    memoryLine("resident memory at first paint:", suite.paintKb, empty.paintKb, "");
    memoryLine("  of which anonymous (heap, stacks):", suite.paintAnonKb, empty.paintAnonKb, "");
    memoryLine("resident memory idle, 3 s after:", suite.idleKb, empty.idleKb, " (goal <= 1.5)");
    memoryLine("  of which anonymous (heap, stacks):", suite.idleAnonKb, empty.idleAnonKb, " (goal <= 4 MiB)");
    return 0;
}
