#include "PppDialler.h"

#include "CardTerms.h"
#include "DataDir.h"
#include "Log.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <QDir>

#include <atomic>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The pppd this process runs, if any, and whether its link is up: read by cancel() on another thread.
std::atomic<qint64> g_pppdPid{0};
std::atomic<bool> g_pppdLinkUp{false};
std::atomic<bool> g_cancel{false};

// pppd's exit codes (pppd(8), EXIT STATUS).
enum PppdExit {
    OptionError = 2,
    NotPrivileged = 3,
    NoKernelSupport = 4,
    LockFailed = 6,
    OpenFailed = 7,
    ConnectFailed = 8,
    NegotiationFailed = 10,
    PeerAuthFailed = 11,
    Hangup = 16,
    AuthFailed = 19,
};

// Quoted for a pppd options file: inside double quotes a backslash escapes the next character.
QByteArray optionWord(const QString& text)
{
    QByteArray out = "\"";
    for (const char c : text.toUtf8()) {
        if (c == '"' || c == '\\')
            out.append('\\');
        out.append(c);
    }
    return out + "\"";
}

// The word pppd gets as its ipparam: it names the process that started it, so that a later run can tell a
// pppd whose owner has died.
QString ownerTag(qint64 pid)
{
    return QStringLiteral("cardsuite-%1").arg(pid);
}

bool processAlive(qint64 pid)
{
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

} // namespace

PppDialler::PppDialler(QString pppdPath, QObject* parent)
    : QObject(parent), m_pppd(std::move(pppdPath)), m_peersFile(QString::fromLatin1(PeersFile)),
      m_root(::geteuid() == 0)
{
    if (m_pppd.isEmpty())
        m_pppd = qEnvironmentVariable("CARDSUITE_PPPD", QStringLiteral("/usr/sbin/pppd"));
}

void PppDialler::setPrivileges(bool root, QString peersFile)
{
    m_root = root;
    m_peersFile = std::move(peersFile);
}

PppDialler::~PppDialler()
{
    if (m_process && m_process->state() != QProcess::NotRunning)
        hangUp();
}

bool PppDialler::validApn(const QString& apn)
{
    return isValidApn(apn);
}

// The APN is not set here: the card library sets context 1 over the control port before it hands over, where
// the card's own error for a refused APN reaches the user.
QString PppDialler::chatScript()
{
    return QStringLiteral("ABORT 'NO CARRIER'\nABORT 'NO DIALTONE'\nABORT 'ERROR'\nABORT 'NO ANSWER'\n"
                          "ABORT 'BUSY'\nTIMEOUT 30\n'' 'AT'\nOK 'ATD*99#'\nCONNECT ''\n");
}

QStringList PppDialler::arguments(const QString& modemPort, const QString& chat, const QString& options) const
{
    // The peers file is used whenever it is there, so root and a member of dip dial alike; root can do
    // without it (a build that was not installed).
    const QFileInfo peers(m_peersFile);
    const bool usePeers = peers.isFile();
    QStringList args = {modemPort,
                        QStringLiteral("460800"),
                        QStringLiteral("nodetach"),
                        QStringLiteral("lock"),
                        QStringLiteral("crtscts"),
                        QStringLiteral("modem"),
                        QStringLiteral("noipdefault"),
                        QStringLiteral("defaultroute"),
                        QStringLiteral("usepeerdns"),
                        QStringLiteral("novj"),
                        QStringLiteral("lcp-echo-interval"),
                        QStringLiteral("30"),
                        QStringLiteral("lcp-echo-failure"),
                        QStringLiteral("4"),
                        QStringLiteral("connect"),
                        QStringLiteral("/usr/sbin/chat -v -s -f ") + chat};
    if (usePeers)
        args << QStringLiteral("call") << peers.fileName();
    else
        args << QStringLiteral("noauth");
    if (!options.isEmpty())
        args << QStringLiteral("file") << options;
    args << QStringLiteral("ipparam") << ownerTag(QCoreApplication::applicationPid());
    return args;
}

// The protocols a profile limits the login to; without a limit pppd answers whichever the network asks.
QByteArray PppDialler::authOptions(int authType)
{
    switch (authType) {
    case DialAuthNone:
        return "refuse-pap\nrefuse-chap\nrefuse-mschap\nrefuse-mschap-v2\nrefuse-eap\n";
    case DialAuthPap:
        return "refuse-chap\nrefuse-mschap\nrefuse-mschap-v2\nrefuse-eap\n";
    case DialAuthChap:
        return "refuse-pap\nrefuse-eap\n";
    default:
        return {};
    }
}

QByteArray PppDialler::ipOptions(const QString& pdpType)
{
    if (pdpType == QLatin1String(PdpIpv6))
        return "+ipv6\nnoip\n";
    if (pdpType == QLatin1String(PdpIpv4v6))
        return "+ipv6\n";
    return {};
}

QByteArray PppDialler::profileOptions(const ConnectionProfile& profile)
{
    QByteArray text;
    if (profile.authType != DialAuthNone && (!profile.user.isEmpty() || !profile.password.isEmpty()))
        text = credentialsOptions(profile.user, profile.password);
    return text + authOptions(profile.authType) + ipOptions(profile.pdpType);
}

bool PppDialler::writePrivateFile(const QString& path, const QByteArray& contents) const
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return file.write(contents) == contents.size();
}

DialFailure PppDialler::connectLink(const QString& modemPort, const ConnectionProfile& profile, int timeoutMs)
{
    if (isUp())
        return DialFailure::AlreadyUp;
    if (profile.autoApn || !validApn(profile.apn) || !isLoginText(profile.user) || !isLoginText(profile.password))
        return DialFailure::BadProfile;
    const QFileInfo pppd(m_pppd);
    if (!pppd.exists())
        return DialFailure::PppdMissing;
    if (!pppd.isExecutable())
        return DialFailure::NoPermission;
    if (!m_root && !QFileInfo(m_peersFile).isFile()) {
        writeLog(QStringLiteral("pppd: %1 is missing; without it only root may dial").arg(m_peersFile));
        return DialFailure::PeersMissing;
    }

    // The chat script and the credentials live in a private folder of our own, which pppd's connect
    // command names; its path is ours, made of safe characters only.
    m_workDir = std::make_unique<QTemporaryDir>(
        QDir(workFolderBase())
            .filePath(QStringLiteral("cardsuite-ppp-%1-XXXXXX").arg(QCoreApplication::applicationPid())));
    if (!m_workDir->isValid())
        return DialFailure::Other;
    const QString chat = m_workDir->filePath(QStringLiteral("chat"));
    QString options;
    if (!writePrivateFile(chat, chatScript().toUtf8()))
        return DialFailure::Other;
    if (const QByteArray text = profileOptions(profile); !text.isEmpty()) {
        options = m_workDir->filePath(QStringLiteral("options"));
        if (!writePrivateFile(options, text))
            return DialFailure::Other;
        m_optionsFile = options;
        m_optionsWatch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_optionsWatch >= 0 &&
            ::inotify_add_watch(m_optionsWatch, QFile::encodeName(options).constData(), IN_CLOSE_NOWRITE) < 0) {
            ::close(m_optionsWatch);
            m_optionsWatch = -1;
        }
    }

    m_output.clear();
    m_up = false;
    m_hangingUp = false;
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    connect(m_process.get(), &QProcess::readyRead, this, &PppDialler::readOutput);
    connect(m_process.get(), &QProcess::finished, this, [this] {
        g_pppdPid = 0;
        g_pppdLinkUp = false;
        readOutput();
        const bool wasUp = m_up;
        m_up = false;
        if (wasUp && !m_hangingUp)
            emit linkDown();
    });
    // pppd ends with the program however the program ends (where the kernel keeps the request: it drops it
    // when pppd is set-user-ID; a later start then ends such an orphan, see cleanUpAfterDeadRuns()).
    m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    writeLog(QStringLiteral("pppd: dialling on %1").arg(modemPort));
    m_process->start(m_pppd, arguments(modemPort, chat, options));
    if (!m_process->waitForStarted(10000))
        return m_process->error() == QProcess::FailedToStart ? DialFailure::NoPermission : DialFailure::Other;

    g_pppdPid = m_process->processId();
    const QDeadlineTimer deadline(timeoutMs);
    // Short waits, so that a cancel that came before pppd was known by its process id is seen promptly.
    while (!m_up && m_process->state() == QProcess::Running && !deadline.hasExpired() && !g_cancel) {
        m_process->waitForReadyRead(int(std::min<qint64>(deadline.remainingTime(), 100)));
        removeOptionsOnceRead();
    }
    readOutput();
    // However the dial ended, pppd has read its options by now or never will: the password goes.
    if (!m_optionsFile.isEmpty()) {
        QFile::remove(m_optionsFile);
        m_optionsFile.clear();
    }
    if (m_optionsWatch >= 0) {
        ::close(m_optionsWatch);
        m_optionsWatch = -1;
    }
    if (g_cancel) {
        hangUp(3000);
        return DialFailure::Cancelled;
    }
    if (m_up) {
        g_pppdLinkUp = true;
        return DialFailure::None;
    }
    if (m_process->state() == QProcess::Running) {
        hangUp();
        return DialFailure::Timeout;
    }
    return failureFromExit(m_process->exitCode(), lastOutput());
}

// pppd reads its options file whole while it parses its options, before it dials: once it has closed the
// file, the user name and password need not stay on the disk for the length of the connection.
void PppDialler::removeOptionsOnceRead()
{
    if (m_optionsWatch < 0 || m_optionsFile.isEmpty())
        return;
    alignas(inotify_event) char buffer[sizeof(inotify_event) + 256];
    if (::read(m_optionsWatch, buffer, sizeof(buffer)) <= 0)
        return;
    QFile::remove(m_optionsFile);
    m_optionsFile.clear();
}

QString PppDialler::workFolderBase()
{
    return privateRuntimeFolder(QStringLiteral("/tmp"));
}

void PppDialler::cleanUpAfterDeadRuns()
{
    // Orphaned pppd: ours (same real user) and tagged with the pid of a process that is gone.
    const QString tagPrefix = QStringLiteral("cardsuite-");
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        QFile cmdline(proc.filePath(entry + QStringLiteral("/cmdline")));
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> args = cmdline.readAll().split('\0');
        if (args.isEmpty() || !args.first().endsWith("pppd"))
            continue; // pppd as its own program name says, whether run directly or through a wrapper
        const qsizetype at = args.indexOf("ipparam");
        if (at < 0 || at + 1 >= args.size())
            continue;
        const QString tag = QString::fromLatin1(args[at + 1]);
        if (!tag.startsWith(tagPrefix))
            continue;
        const qint64 owner = tag.mid(tagPrefix.size()).toLongLong();
        if (owner <= 0 || processAlive(owner))
            continue;
        writeLog(LogLevel::Warning, QStringLiteral("pppd %1 of a run that ended without hanging up is ended").arg(pid));
        ::kill(pid_t(pid), SIGTERM);
    }
    // Folders of dead runs.
    const QDir base(workFolderBase());
    const QStringList folders =
        base.entryList({QStringLiteral("cardsuite-ppp-*")}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString& name : folders) {
        const QString path = base.filePath(name);
        struct stat info {
        };
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || info.st_uid != ::getuid())
            continue;
        const QStringList parts = name.split(QLatin1Char('-'));
        // cardsuite-ppp-<pid>-XXXXXX; a folder of the older form (no pid) belongs to no run that can use it.
        const qint64 owner = parts.size() == 4 ? parts[2].toLongLong() : 0;
        if (owner > 0 && processAlive(owner))
            continue;
        QDir(path).removeRecursively();
    }
}

void PppDialler::readOutput()
{
    if (!m_process)
        return;
    while (m_process->canReadLine() || (m_process->state() != QProcess::Running && m_process->bytesAvailable())) {
        const QString line = QString::fromLocal8Bit(m_process->readLine()).trimmed();
        if (line.isEmpty())
            continue;
        writeLog(QStringLiteral("pppd: ") + line);
        m_output.append(line);
        if (m_output.size() > 50)
            m_output.removeFirst();
        // pppd announces the link with its addresses, then runs the ip-up scripts.
        if (line.startsWith(QLatin1String("local  IP address")) || line.contains(QLatin1String("/etc/ppp/ip-up")))
            m_up = true;
    }
}

QByteArray PppDialler::credentialsOptions(const QString& user, const QString& password)
{
    return "user " + optionWord(user) + "\npassword " + optionWord(password) + "\n";
}

DialFailure PppDialler::failureFromExit(int exitCode, const QString& output)
{
    switch (exitCode) {
    case OptionError:
        return output.contains(QLatin1String("privilege")) || output.contains(QLatin1String("root"))
                   ? DialFailure::NoPermission
                   : DialFailure::Other;
    case NotPrivileged:
        return DialFailure::NoPermission;
    case NoKernelSupport:
        return DialFailure::KernelLacksPpp;
    case LockFailed:
        return DialFailure::PortBusy;
    case OpenFailed:
        return DialFailure::PortFailed;
    case ConnectFailed:
    case Hangup:
        return DialFailure::NoCarrier;
    case NegotiationFailed:
        return DialFailure::Negotiation;
    case PeerAuthFailed:
    case AuthFailed:
        return DialFailure::Authentication;
    default:
        return DialFailure::Other;
    }
}

void PppDialler::cancel(bool endLink)
{
    g_cancel = true;
    const qint64 pid = g_pppdPid;
    if (pid > 0 && (endLink || !g_pppdLinkUp))
        ::kill(pid_t(pid), SIGTERM);
}

void PppDialler::clearCancel()
{
    g_cancel = false;
}

bool PppDialler::cancelRequested()
{
    return g_cancel;
}

DialFailure PppDialler::hangUp(int timeoutMs)
{
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return DialFailure::NotConnected;
    m_hangingUp = true;
    writeLog(QStringLiteral("pppd: hanging up"));
    m_process->terminate();
    if (!m_process->waitForFinished(timeoutMs)) {
        m_process->kill();
        m_process->waitForFinished(2000);
    }
    readOutput();
    m_up = false;
    g_pppdPid = 0;
    g_pppdLinkUp = false;
    m_workDir.reset();
    return DialFailure::None;
}

bool PppDialler::isUp() const
{
    return m_up && m_process && m_process->state() == QProcess::Running;
}

QString PppDialler::lastOutput() const
{
    return m_output.join(QLatin1Char('\n'));
}
