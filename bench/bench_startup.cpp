// Start-up cost of the main window against an empty Qt 6 window of the same size, side by side in one run:
// the time from starting the process to its first paint, and the memory it holds then. Each program runs
// alternately; the medians and their ratios are printed. Run it under the display to be measured
// (xvfb-run bench/bench_startup, or QT_QPA_PLATFORM=offscreen).
#include "AppSettings.h"
#include "d_setINI.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

struct Sample {
    double ms = 0;
    double kb = 0;
};

bool runOnce(const QString& program, const QProcessEnvironment& env, Sample* sample)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    process.start(program, {});
    if (!process.waitForStarted(10000))
        return false;
    while (!process.canReadLine()) {
        if (!process.waitForReadyRead(20000))
            return false;
    }
    sample->ms = double(timer.nsecsElapsed()) / 1e6;
    const QList<QByteArray> fields = process.readLine().trimmed().split(' ');
    sample->kb = fields.value(1).toDouble();
    process.waitForFinished(5000);
    return fields.value(0) == "painted";
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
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
    env.insert(QStringLiteral("CARDSUITE_HOME"), home.path());
    env.insert(QStringLiteral("CARDSUITE_STARTUP_PROBE"), QStringLiteral("1"));

    QList<double> suiteMs, suiteKb, emptyMs, emptyKb;
    for (int i = 0; i < rounds + 1; ++i) {
        Sample suite, empty;
        if (!runOnce(QStringLiteral(CARDSUITE_BINARY), env, &suite) ||
            !runOnce(QStringLiteral(EMPTY_WINDOW_BINARY), env, &empty)) {
            std::fprintf(stderr, "bench_startup: a program did not report its first paint\n");
            return 1;
        }
        if (i == 0)
            continue; // the first round warms the disk cache for both
        suiteMs << suite.ms;
        suiteKb << suite.kb;
        emptyMs << empty.ms;
        emptyKb << empty.kb;
    }
    const double sMs = median(suiteMs), eMs = median(emptyMs), sKb = median(suiteKb), eKb = median(emptyKb);
    std::printf("platform: %s, %d rounds, medians\n",
                qPrintable(qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("default"))), rounds);
    std::printf("first paint: cardsuite %.1f ms, empty window %.1f ms, ratio %.2f\n", sMs, eMs, sMs / eMs);
    std::printf("resident memory at first paint: cardsuite %.1f MiB, empty window %.1f MiB, ratio %.2f\n", sKb / 1024,
                eKb / 1024, sKb / eKb);
    return 0;
}
