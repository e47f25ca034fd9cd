#include "ModemManagerRig.h"
#include "NetworkManagerMock.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSocketNotifier>
#include <QTextStream>

#include <csignal>

#include <unistd.h>

// A desktop's card services without hardware: Debian's ModemManager drives cardsim on a private system bus, with
// python-dbusmock's NetworkManager beside it, and a command (the program, mmcli, a shell) runs with that bus as
// its system bus. Lines on standard input go to cardsim (`sms PDUHEX` delivers a message). Everything started here
// ends when the command does, or on SIGINT/SIGTERM.
//
//   mm-desktop [--scenario FILE] -- COMMAND [ARGS...]

namespace {

int s_signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(s_signalPipe[1], &byte, 1);
}

int usage(const QString& why)
{
    QTextStream(stderr) << "mm-desktop: " << why << "\nusage: mm-desktop [--scenario FILE] -- COMMAND [ARGS...]\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString scenarioPath;
    while (!args.isEmpty() && args.first() != QLatin1String("--")) {
        const QString arg = args.takeFirst();
        if (arg == QLatin1String("--scenario") && !args.isEmpty())
            scenarioPath = args.takeFirst();
        else
            return usage(QStringLiteral("unknown option %1").arg(arg));
    }
    if (args.size() < 2)
        return usage(QStringLiteral("no command"));
    args.removeFirst();

    QByteArray scenario;
    if (!scenarioPath.isEmpty()) {
        QFile file(scenarioPath);
        if (!file.open(QIODevice::ReadOnly))
            return usage(QStringLiteral("cannot read %1: %2").arg(scenarioPath, file.errorString()));
        scenario = file.readAll();
    }

    QString why;
    if (!ModemManagerRig::available(&why))
        return usage(why);
    if (!NetworkManagerMock::available())
        return usage(QStringLiteral("python3-dbusmock is not installed"));

    if (::pipe(s_signalPipe) != 0)
        return usage(QStringLiteral("no pipe for signals"));
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    ModemManagerRig rig;
    if (!rig.start(scenario, &why))
        return usage(why);
    NetworkManagerMock nm(rig.busAddress());
    if (!nm.start())
        return usage(QStringLiteral("the NetworkManager stand-in did not start"));
    // The link comes up on the loopback interface: cardsim's data port carries no IP.
    if (nm.addModem(QStringLiteral("cardsim"), rig.modemPath(), QStringLiteral("lo")).isEmpty())
        return usage(QStringLiteral("the NetworkManager stand-in took no modem"));
    QTextStream(stderr) << "mm-desktop: system bus " << rig.busAddress() << ", modem " << rig.modemPath() << '\n';

    QProcess command;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), rig.busAddress());
    command.setProcessEnvironment(env);
    command.setProcessChannelMode(QProcess::ForwardedChannels);
    command.setInputChannelMode(QProcess::ManagedInputChannel);
    dieWithTest(command);

    int status = 0;
    QObject::connect(&command, &QProcess::finished, &app, [&](int code, QProcess::ExitStatus how) {
        status = how == QProcess::NormalExit ? code : 1;
        app.quit();
    });
    QObject::connect(&command, &QProcess::errorOccurred, &app, [&](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        QTextStream(stderr) << "mm-desktop: " << command.errorString() << '\n';
        status = 127;
        app.quit();
    });

    QSocketNotifier stop(s_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&stop, &QSocketNotifier::activated, &app, [&] {
        char byte;
        [[maybe_unused]] const ssize_t got = ::read(s_signalPipe[0], &byte, 1);
        endProcess(command);
        status = 130;
        app.quit();
    });

    QFile in;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    if (in.open(stdin, QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
            const QByteArray raw = in.readLine();
            if (raw.isEmpty()) { // end of input: the command goes on without it
                input.setEnabled(false);
                return;
            }
            const QByteArray line = raw.trimmed();
            if (!line.isEmpty() && !rig.sim().steer(QString::fromUtf8(line)))
                QTextStream(stderr) << "mm-desktop: cardsim did not take: " << line << '\n';
        });
    }

    command.start(args.takeFirst(), args);
    app.exec();
    endProcess(command);
    return status;
}
