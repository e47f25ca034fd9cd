#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <atomic>
#include <memory>
#include <optional>

// Where the update server is, as the user typed it on the update page:
//
//   address  := host | host ":" port | url
//   host     := name | IPv4 | "[" IPv6 "]"
//   url      := ("ftp" | "ftps" | "sftp" | "https") "://" [user [":" password] "@"] host [":" port] [path]
//
// A bare host is an FTP server on port 21. The URL's path names the folder that holds the files (the login
// folder when there is none).
struct UpdateAddress {
    QString scheme; // ftp, ftps, sftp or https
    QString host;
    int port = 0;
    QString user; // empty unless the URL names one
    QString password;
    QString folder; // always ends with "/"

    // The address of one file in the server's folder.
    QUrl fileUrl(const QString& fileName) const;
};

// Nothing when the text is not an address of a kind above; `error` then says what is wrong with it.
// `ftpPort` is the port of an ftp server whose address names none.
std::optional<UpdateAddress> parseUpdateAddress(const QString& text, int ftpPort = 21, QString* error = nullptr);

// How long a transfer may take to get going and how slow it may get before it is given up.
struct TransferLimits {
    int connectTimeoutMs = 20000;
    // Slower than lowSpeedBytes per second for lowSpeedSeconds (and a server that does not answer a command
    // for that long) ends the transfer.
    int lowSpeedBytes = 16;
    int lowSpeedSeconds = 30;
    // The certificate authorities trusted for ftps and https; the system's when empty.
    QString caFile;
    // The folder of the user's SSH files, "~/.ssh" when empty: an sftp server must be listed in its
    // known_hosts, as ssh itself demands, and the first of id_ed25519, id_ecdsa and id_rsa found there is the
    // key offered to it (beside the password and the ssh agent).
    QString sshFolder;
};

// File transfer for the updater on libcurl, with the queued steps of an FTP client: connectToHost(),
// login() and get() each return a command id and run in order; done(bool) follows the last queued command,
// or the first that failed (the rest are dropped then). connectToHost() and login() only take the server
// and the credentials: libcurl connects and logs in as part of the first get(), and keeps the connection
// for the next one.
//
// Each get() runs on a thread of its own and writes to "<local>.part", renamed to <local> only once the
// whole file arrived, so an interrupted download never passes for a finished one.
class UpdateTransfer : public QObject
{
    Q_OBJECT
public:
    enum Error {
        NoError,
        BadAddress,    // the address is none of the accepted forms
        LocalFile,     // the local file could not be created or renamed
        Unreachable,   // host unknown, connection refused or not made in time
        LoginRefused,  // the server refused the user name or password
        FileNotFound,  // the server has no such file
        TimedOut,      // the server stopped answering, or sent too slowly
        TooLarge,      // the file is larger than the caller allows
        Cancelled,     // abort() was called
        Unverified,    // the https/ftps certificate is not trusted, or the sftp host key is not known
        Unsupported,   // this build has no transfer of the address's kind (sftp without libssh2, on Windows)
        TransferFailed // anything else (an unreadable CA file, protocol); errorString() has libcurl's words
    };
    Q_ENUM(Error)

    explicit UpdateTransfer(QObject* parent = nullptr);
    ~UpdateTransfer() override;

    void setLimits(const TransferLimits& limits) { m_limits = limits; }

    int connectToHost(const QString& address, int port = 21);
    // Credentials for servers whose address does not carry its own. With `orAnonymous`, an FTP server that
    // refuses them is asked again with an anonymous login (RFC 1635) before the get fails; the address's own
    // credentials are never swapped for anonymous ones.
    int login(const QString& user, const QString& password, bool orAnonymous = false);
    // Fetches `fileName` from the server's folder into `localPath`; a file larger than `maxBytes` is refused.
    int get(const QString& fileName, const QString& localPath, qint64 maxBytes = 1 << 30);

    // Ends the transfer in progress and drops the queued commands; done(true) follows with Cancelled.
    void abort();

    bool isBusy() const { return m_running || !m_queue.isEmpty(); }
    Error error() const { return m_error; }
    QString errorString() const { return m_errorString; }
    // The user whose login was refused last (the address's or login()'s), and whether an anonymous login was
    // refused after it.
    QString refusedUser() const { return m_refusedUser; }
    bool anonymousRefused() const { return m_anonymousRefused; }

signals:
    void commandStarted(int id);
    void commandFinished(int id, bool error);
    void dataTransferProgress(qint64 done, qint64 total);
    void done(bool error);

private:
    struct Command {
        enum Kind { Connect, Login, Get } kind;
        int id = 0;
        QString first;  // address, user or remote file name
        QString second; // password or local path
        int port = 0;
        qint64 maxBytes = 0;
        bool orAnonymous = false;
    };
    struct Job;

    int enqueue(Command command);
    void scheduleNext();
    void startNext();
    void startGet(const Command& command);
    void getFinished(const Command& command);
    bool retryAnonymously(const Command& command);
    void fail(int id, Error error, const QString& text);
    void finishCommand(int id);

    QList<Command> m_queue;
    bool m_running = false;
    bool m_scheduled = false;
    int m_nextId = 1;
    std::optional<UpdateAddress> m_address;
    QString m_user;
    QString m_password;
    bool m_orAnonymous = false;
    bool m_anonymous = false; // login()'s credentials were refused: the gets log in anonymously
    QString m_refusedUser;
    bool m_anonymousRefused = false;
    TransferLimits m_limits;
    Error m_error = NoError;
    QString m_errorString;
    std::unique_ptr<Job> m_job;
    void* m_curl = nullptr; // the libcurl handle: kept between gets so the connection is reused
    std::atomic_bool m_cancel{false};
};
