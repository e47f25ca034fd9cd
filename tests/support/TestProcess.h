#pragma once

#include <QProcess>

#include <csignal>

#include <sys/prctl.h>

// The processes a test starts (simulators, buses, stand-ins for desktop services): they die with the test
// process, also when a test is killed before its destructors run, and end with a bounded wait.

// To be called before `process` starts.
inline void dieWithTest(QProcess& process)
{
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

// Asks `process` to end, and kills it when it has not within `graceMs`.
inline void endProcess(QProcess& process, int graceMs = 5000)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(graceMs))
        process.kill();
    process.waitForFinished(3000);
}
