#pragma once

#include "ConnectionProfile.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class QProcess;

// Why a dial or hang-up did not succeed.
enum class DialFailure {
    None,
    PppdMissing,    // pppd is not installed (Debian package "ppp")
    NoPermission,   // pppd is for root and group dip; or a privileged option was refused
    NoCarrier,      // the network did not connect the call (NO CARRIER, BUSY, ...)
    Authentication, // the network refused the user name or password
    KernelLacksPpp, // the kernel has no PPP support
    PortBusy,       // another program holds the modem port
    PortFailed,     // the modem port could not be opened or set up
    Negotiation,    // the link came up but PPP negotiation failed
    Timeout,        // the link did not come up in time
    BadProfile,     // the profile holds an APN, user or password that cannot be used
    AlreadyUp,      // a connection already stands
    NotConnected,   // hang-up without a connection
    Cancelled,      // the caller abandoned the dial (cancel())
    PeersMissing,   // not root, and the peers file holding pppd's privileged options is not installed
    Other
};

// Dials the card's packet service with pppd on the modem port and hangs up again.
//
// pppd runs with its arguments as a list (no shell of ours in between), in the foreground ("nodetach"),
// with a chat script that dials "*99#" (the card library has set the profile's APN by then). The user name and
// password go into an options file readable by the owner only, never onto the command line. Every line pppd
// prints goes to the log. Runs on the card thread: connect() blocks until the link is up or has failed.
//
// pppd takes privileged options ("noauth": a mobile network never authenticates itself to us) only from root
// or from a root-owned file. A member of dip therefore dials with "call cardsuite", which names the peers
// file the package installs; the command line then holds only options any user may give.
class PppDialler : public QObject
{
    Q_OBJECT
public:
    // `pppdPath` empty: $CARDSUITE_PPPD when set, else /usr/sbin/pppd.
    explicit PppDialler(QString pppdPath = {}, QObject* parent = nullptr);

    static constexpr const char* PeersFile = "/etc/ppp/peers/cardsuite";
    // Who dials and where the peers file is (tests stand in for a user other than root).
    void setPrivileges(bool root, QString peersFile);
    ~PppDialler() override;

    // `profile` has its APN resolved: a fixed one (autoApn false), with the login that goes with it. An
    // automatic profile is refused as BadProfile: its "apn" is only a preference and its stored login is
    // not the one of the APN the look-up would find.
    DialFailure connectLink(const QString& modemPort, const ConnectionProfile& profile, int timeoutMs = 90000);
    DialFailure hangUp(int timeoutMs = 10000);
    bool isUp() const;

    // The last lines pppd printed, for the reason shown to the user.
    QString lastOutput() const;
    // The argument list pppd gets for a dial (tests check it).
    QStringList arguments(const QString& modemPort, const QString& chatScript, const QString& optionsFile) const;
    static QString chatScript();
    static bool validApn(const QString& apn);
    // The options file that carries the user name and password to pppd (never its command line): two
    // lines, each value quoted. Only for texts isLoginText() accepts (no control characters), so a
    // value can never start a line of its own.
    static QByteArray credentialsOptions(const QString& user, const QString& password);
    // Why pppd ended: its exit status (pppd(8)), told apart by what it printed where the status is shared.
    static DialFailure failureFromExit(int exitCode, const QString& output);
    // The pppd options of a profile's authentication type (DialAuth): the protocols it refuses.
    static QByteArray authOptions(int authType);
    // The pppd options of a PDP type: IPv6 is negotiated only when asked for ("+ipv6"); an IPv6-only
    // context has no IPv4 to negotiate ("noip").
    static QByteArray ipOptions(const QString& pdpType);
    // The whole options file of a dial: the credentials (unless the profile logs in with nothing), then the
    // authentication and IP options. Empty when there is nothing to say.
    static QByteArray profileOptions(const ConnectionProfile& profile);

    // Abandons a dial in progress, from any thread: its pppd is sent SIGTERM (pppd then hangs the modem
    // up) and connectLink() answers Cancelled. With `endLink` a standing link's pppd is ended as well: the
    // program is leaving and cannot wait for the thread that owns it. The flag holds until clearCancel(),
    // which a new dial calls first.
    static void cancel(bool endLink);
    static void clearCancel();
    static bool cancelRequested();

    // What a run killed outright (SIGKILL, a crash) left behind: its pppd, which would keep the link up
    // with no owner, is ended, and its private folders (the chat script, perhaps credentials) are removed.
    // Runs at start; the pppd of a run still alive, and its folder, are left alone.
    static void cleanUpAfterDeadRuns();
    // The private folders dials work in: $XDG_RUNTIME_DIR when it is the user's own, else /tmp. Each is
    // named "cardsuite-ppp-<pid>-XXXXXX" after the process that made it.
    static QString workFolderBase();

signals:
    // The link went down without a hang-up (the network dropped it, the card was pulled out).
    void linkDown();

private:
    void readOutput();
    bool writePrivateFile(const QString& path, const QByteArray& contents) const;
    void removeOptionsOnceRead();

    QString m_pppd;
    QString m_peersFile;
    bool m_root;
    std::unique_ptr<QProcess> m_process;
    std::unique_ptr<QTemporaryDir> m_workDir;
    QString m_optionsFile;   // holds the password until pppd has read it
    int m_optionsWatch = -1; // inotify descriptor telling when pppd closed the options file
    QStringList m_output;
    bool m_up = false;
    bool m_hangingUp = false;
};
