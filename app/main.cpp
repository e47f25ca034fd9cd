#include "AppSettings.h"
#include "CardPresence.h"
#include "DataDir.h"
#include "Log.h"
#include "ProcessState.h"
#include "ProgramLife.h"
#include "SingleInstance.h"
#include "StartupProbe.h"
#include "Termination.h"
#include "d_mainWindow.h"
#include "devcommand.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>

namespace {

// logs.txt could not be opened although the folder took a probe file at start (a full disk, a folder
// changed under us): said once on standard error, never in a box, which could appear after the event loop
// has ended and hold a logout up.
void reportLogFailure()
{
    static std::atomic_bool told{false};
    if (!told.exchange(true))
        std::fprintf(stderr, "cardsuite: cannot append to %s in %s\n", LogFile, qPrintable(QDir::currentPath()));
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication::addLibraryPath(QStringLiteral("./plugins"));
    QApplication app(argc, argv);
    quitOnTerminationSignals(app);

    QString error;
    if (!enterDataDirectory(&error)) {
        QMessageBox::critical(nullptr, QStringLiteral("LinkDesk"), error);
        return 1;
    }
    SingleInstance instance(QDir::currentPath());
    if (!instance.claim())
        return 0;
    setLogFailureHandler(reportLogFailure);
    checkDataFolder();
    DevSetPortDiscovery(discoverCardPorts);

    auto window = std::make_unique<d_mainWindow>();
    QObject::connect(&instance, &SingleInstance::raiseRequested, window.get(), &d_mainWindow::bringToFront);
    // The start-up bench asks the program to report its first paint and leave.
    if (qEnvironmentVariableIsSet("CARDSUITE_STARTUP_PROBE"))
        StartupProbe::watch(window.get());
    int result = 0;
    if (!quitRequested()) {
        window->showAtStart();
        result = QApplication::exec();
    }
    if (!finishCardWork(CardWorkBoundMs)) {
        // A card command holds the card thread and would hold the program with it: what must be saved is
        // saved now, and the process leaves without waiting for that thread.
        window->saveState();
        std::fflush(nullptr);
        std::_Exit(result);
    }
    window.reset();
    return result;
}
