#include "CardApi.h"
#include "CardPresence.h"
#include "CardThread.h"
#include "ConnectionFlag.h"
#include "DataDir.h"
#include "Log.h"
#include "MessageBox.h"
#include "d_mainWindow.h"
#include "devcommand.h"

#include <QApplication>
#include <QMetaObject>
#include <QSocketNotifier>
#include <QThread>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// logs.txt could not be opened: say so on the GUI thread, whichever thread tried to log.
void reportLogFailure()
{
    auto show = [] { MessageBox::information(nullptr, QStringLiteral("open file"), QStringLiteral("fail")); };
    if (QThread::currentThread() == qApp->thread())
        show();
    else
        QMetaObject::invokeMethod(qApp, show, Qt::QueuedConnection);
}

int g_signalPipe[2] = {-1, -1};

// A session that ends (logout, shutdown) sends SIGTERM: the program then leaves its event loop the ordinary
// way, so the traffic totals and the card are left in order. The handler only writes a byte; the event loop
// does the rest.
void quitOnTerminationSignals(QApplication& app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        char byte;
        (void)!::read(g_signalPipe[1], &byte, 1);
        QApplication::quit();
    });
    struct sigaction action {
    };
    action.sa_handler = [](int) {
        const char byte = 1;
        (void)!::write(g_signalPipe[0], &byte, 1);
    };
    ::sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &action, nullptr);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication::addLibraryPath(QStringLiteral("./plugins"));
    QApplication app(argc, argv);

    QString error;
    if (!enterDataDirectory(&error)) {
        QMessageBox::critical(nullptr, QStringLiteral("LinkDesk"), error);
        return 1;
    }
    setLogFailureHandler(reportLogFailure);
    quitOnTerminationSignals(app);
    DevSetPortDiscovery(discoverCardPorts);

    d_mainWindow window;
    window.show();
    const int result = QApplication::exec();
    // The data link is this program's own (pppd runs as its child): it is hung up on the card thread, which
    // owns pppd, before the program leaves. A card command still under way finishes first.
    if (connectionFlag()) {
        CardThread::instance().run(
            qApp,
            [] {
                DevDialRecord record{};
                record.operation = DEV_DIAL_HANGUP;
                return cardApi().write(DEV_WRITE_DIAL, &record, 0);
            },
            [](int) {});
    }
    CardThread::instance().shutdown();
    return result;
}
