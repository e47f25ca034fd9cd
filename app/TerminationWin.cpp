#include "Termination.h"

#include "ProcessState.h"

#include <QCoreApplication>
#include <QGuiApplication>
#if QT_CONFIG(sessionmanager)
#include <QSessionManager>
#endif

#include <cstdlib>

#include <windows.h>

namespace {

// Set once the process leaves main, after everything was saved.
HANDLE g_finished = nullptr;
// The system ends a process this long after a close, logoff or shutdown event at the latest; waiting past it
// gains nothing.
constexpr DWORD kControlGraceMs = 5000;

// Leaves the event loop that runs and every one nested in it (a message box's): whoever waits on them
// returns, and start-up sees quitRequested() before it would enter the main loop.
void quitOrderly()
{
    quitRequested() = true;
    QCoreApplication::exit(0);
}

void markFinished()
{
    SetEvent(g_finished);
}

// Runs on a thread the system starts for each event: the quit is posted to the GUI thread.
BOOL WINAPI onConsoleEvent(DWORD event)
{
    quitRequested() = true;
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &quitOrderly, Qt::QueuedConnection);
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT)
        return TRUE;
    // Close, logoff, shutdown: the process is ended as soon as this handler returns, so it returns only once
    // main has saved and left.
    WaitForSingleObject(g_finished, kControlGraceMs);
    return TRUE;
}

} // namespace

void quitOnTerminationSignals(QCoreApplication& app)
{
    if (g_finished)
        return;
    g_finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!g_finished)
        return;
    std::atexit(markFinished);
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
#if QT_CONFIG(sessionmanager)
    // WM_QUERYENDSESSION: the session ends (logoff, shutdown, restart). Qt asks for the data to be committed
    // here; the WM_ENDSESSION that follows ends the process once it is answered, so the orderly quit starts
    // now, while the program may still run its own course.
    if (auto* gui = qobject_cast<QGuiApplication*>(&app))
        QObject::connect(gui, &QGuiApplication::commitDataRequest, gui, [](QSessionManager&) { quitOrderly(); });
#else
    Q_UNUSED(app)
#endif
}
