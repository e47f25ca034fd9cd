#pragma once

#include <QObject>
#include <QString>

class QSocketNotifier;
class QWinEventNotifier;

// One running program per data folder: two would both show a tray icon and each overwrite the other's
// traffic totals. The first start holds a lock named after the folder and listens on a Unix socket of the
// same name; a second start finds the lock taken, asks the first to raise its window, and ends. The lock is
// the kernel's (flock): it goes with the process that holds it, however that process ends.
//
// Both live in the user's runtime folder ($XDG_RUNTIME_DIR, the user's own and closed to others), else in
// the data folder itself: never in a shared folder such as /tmp, where another user could make the lock
// first and two copies would then run on one data folder.
//
// A plain socket and not Qt Network: that module and the Kerberos and proxy libraries it brings would be
// loaded at every start for a single line from a second copy.
//
// On Windows the lock is a named mutex in the session's namespace (Local\ and the key) and the socket a named
// pipe of the key, which the first instance serves with overlapped calls watched by the event loop.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(const QString& dataFolder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process may run: it is the folder's only instance (or the lock cannot be made at all,
    // where refusing to start would be worse). False when another instance runs; it has been asked to show
    // its window.
    bool claim();

    // The lock's and the socket's name for a folder: the user, and a digest of the folder's path.
    static QString keyFor(const QString& dataFolder);
    // Where the socket of a data folder's instance is (the lock is beside it, ending in ".lock").
    static QString socketPathFor(const QString& dataFolder);

signals:
    // A second start asked for the window.
    void raiseRequested();

private:
    bool listen();
    void askRunningInstance();
#ifdef Q_OS_WIN
    struct Pipe;
    void pipeSignalled();
    void awaitPeer();
    void awaitBytes();
    void endPeer();

    QString m_key;
    QString m_socketPath;
    void* m_lock = nullptr; // the mutex's handle
    Pipe* m_pipe = nullptr;
    QWinEventNotifier* m_notifier = nullptr;
#else
    void acceptPeers();
    void readPeer(int peer, QSocketNotifier* notifier);

    QString m_key;
    QString m_socketPath;
    int m_lock = -1;
    int m_server = -1;
#endif
};
