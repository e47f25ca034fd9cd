#include "Allocator.h"
#include "AppSettings.h"
#include "CardPresence.h"
#include "DataDir.h"
#include "Log.h"
#include "ProcessState.h"
#include "ProgramLife.h"
#include "SessionCard.h"
#include "SingleInstance.h"
#include "StartupProbe.h"
#include "Termination.h"
#include "d_mainWindow.h"
#ifdef Q_OS_LINUX
#include "CardRoads.h"
#include "FontWarmUp.h"

#include <QDBusConnection>
#include <thread>
#endif

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QScopeGuard>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif
#ifdef Q_OS_WIN
#include <windows.h>
#endif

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

constexpr const char* Usage =
    "Usage: cardsuite [OPTION]...\n"
    "Desktop companion for USB mobile-broadband modems (3G data cards): dial the mobile network, watch\n"
    "connection time and traffic, read and send short messages, keep a phone book, set up the card.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "  -v, --version  show the version and exit\n"
    "\n"
    "Qt's own options (-platform, -style, -display, ...) are accepted too.\n"
    "\n"
#ifdef Q_OS_WIN
    "Files live in %CARDSUITE_HOME% when set, else in %APPDATA%\\cardsuite.\n"
#else
    "Files live in $CARDSUITE_HOME when set, else in ~/.local/share/cardsuite.\n"
#endif
    "A second start on the same folder brings the running window to the front.\n";

#ifdef Q_OS_WIN
// The program is a Windows GUI program, which gets no console of its own: what it says about its options goes
// to the console it was started from. Output already redirected to a file or a pipe keeps its handles.
void reachStartingConsole()
{
    if (GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) != FILE_TYPE_UNKNOWN)
        return;
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        (void)!std::freopen("CONOUT$", "w", stdout);
        (void)!std::freopen("CONOUT$", "w", stderr);
    }
}
#endif

// Answered before any window system is touched, so that both work from a terminal without a display.
// Returns -1 when the program is to start.
int answerInformationalOptions(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--")
            break;
        if (arg == "-h" || arg == "--help") {
            std::fputs(Usage, stdout);
            return 0;
        }
        if (arg == "-v" || arg == "--version") {
            std::printf("cardsuite %s\n", CARDSUITE_VERSION);
            return 0;
        }
    }
    return -1;
}

// Qt's plugins that a copy of the program carries in a "plugins" folder beside it, looked for before Qt's own.
// Beside the program, never in the folder it is started from: started from a download folder, the program
// would load whatever library lay in a "plugins" folder there. Added before the application is made, which
// loads the display's plugin.
void addProgramPluginFolder()
{
#ifdef Q_OS_WIN
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length == MAX_PATH)
        return;
    const QString folder = QFileInfo(QString::fromWCharArray(path, int(length))).absolutePath();
#else
    const QString folder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
#endif
    if (!folder.isEmpty())
        QCoreApplication::addLibraryPath(folder + QStringLiteral("/plugins"));
}

// What is left once Qt has taken its own options: anything else is a mistake, said before any window opens.
bool acceptRemainingArguments(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--")
            continue;
        std::fprintf(stderr, "cardsuite: unknown option or argument '%s'\nTry 'cardsuite --help'.\n", argv[i]);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
#ifdef Q_OS_WIN
    if (argc > 1)
        reachStartingConsole();
#endif
    if (const int answered = answerInformationalOptions(argc, argv); answered >= 0)
        return answered;
    tuneAllocator();
    addProgramPluginFolder();
#ifdef Q_OS_LINUX
    FontWarmUp fonts;
    QApplication app(argc, argv);
    fonts.afterApplication();
    // Every way out of main: Qt's font list must be complete before the application goes.
    const auto fontsReady = qScopeGuard([&fonts] { fonts.finish(); });
    // The desktop session's bus, connected beside the start: the window's first caption has Qt's accessibility
    // bridge ask for it, and the tray icon and the notifications use it after the first paint. Connecting
    // waits for the bus daemon (authentication, the first call), which the GUI thread would otherwise do
    // before its first paint. Without a session's bus (a test, a bare X server) nothing is started here.
    std::thread sessionBus([] {
        if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS") ||
            QFileInfo::exists(qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/bus")))
            QDBusConnection::sessionBus();
    });
    const auto sessionBusReady = qScopeGuard([&sessionBus] { sessionBus.join(); });
#else
    QApplication app(argc, argv);
#endif
    if (!acceptRemainingArguments(argc, argv))
        return 2;
    QCoreApplication::setApplicationVersion(QStringLiteral(CARDSUITE_VERSION));
    quitOnTerminationSignals(app);

#ifdef Q_OS_UNIX
    // Everything the program creates (the database and its journal, the log, exports, pppd's folder) is the
    // user's alone.
    ::umask(077);
#endif
    QString error;
    if (!enterDataDirectory(&error)) {
        QMessageBox::critical(nullptr, QStringLiteral("LinkDesk"), error);
        return 1;
    }
    SingleInstance instance(QDir::currentPath());
    if (!instance.claim())
        return 0;
#ifdef Q_OS_LINUX
    fonts.showsLanguage(namedLangId());
#endif
    setLogFailureHandler(reportLogFailure);
    checkDataFolder();
    SessionCard::setPortSource(programCardPorts);
#ifdef Q_OS_LINUX
    // The card the windows use: the direct road or ModemManager's, as the settings choose.
    CardRoads roads(Card::instance(), parseCardAccess(namedCardAccess()));
    Card::install(&roads);
    const auto uninstall = qScopeGuard([] { Card::install(nullptr); });
#else
    // Windows has no ModemManager: the direct road is the only one, and the card the windows use is the
    // session's own.
#endif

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
