#include "UpdateTransfer.h"

#include "CurlLibrary.h"
#include "LangTable.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <filesystem>
#include <system_error>

namespace {

const QStringList kSchemes = {QStringLiteral("ftp"), QStringLiteral("ftps"), QStringLiteral("sftp"),
                              QStringLiteral("https")};

#ifdef Q_OS_WIN
// libcurl for Windows is built with Schannel and without libssh2: there is no sftp. An unknown name in
// CURLOPT_PROTOCOLS_STR makes libcurl refuse the whole list (and keep allowing every protocol it has), so the
// list names only what the build offers.
constexpr char kProtocols[] = "ftp,ftps,https";
constexpr bool kHasSftp = false;
#else
constexpr char kProtocols[] = "ftp,ftps,sftp,https";
constexpr bool kHasSftp = true;
#endif

int defaultPort(const QString& scheme, int ftpPort)
{
    if (scheme == QLatin1String("ftps"))
        return 990;
    if (scheme == QLatin1String("sftp"))
        return 22;
    if (scheme == QLatin1String("https"))
        return 443;
    return ftpPort;
}

bool refuse(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

bool checkUrl(const QUrl& url, QString* error)
{
    if (!url.isValid() || url.host().isEmpty())
        return refuse(error, QStringLiteral("no server name"));
    if (url.hasQuery() || url.hasFragment())
        return refuse(error, QStringLiteral("a query or fragment has no place in the address"));
    return true;
}

CURL* asCurl(void* handle)
{
    return static_cast<CURL*>(handle);
}

// The SSH settings of one sftp transfer, as local file names.
struct SshFiles {
    QByteArray knownHosts;
    QByteArray privateKey; // empty when the folder holds none of the usual keys
    QByteArray publicKey;  // empty when the private key has no ".pub" beside it
};

SshFiles sshFiles(const QString& folder)
{
    const QDir dir(folder.isEmpty() ? QDir::home().filePath(QStringLiteral(".ssh")) : folder);
    SshFiles files;
    files.knownHosts = QFile::encodeName(dir.filePath(QStringLiteral("known_hosts")));
    for (const char* name : {"id_ed25519", "id_ecdsa", "id_rsa"}) {
        const QString key = dir.filePath(QLatin1String(name));
        if (!QFile::exists(key))
            continue;
        files.privateKey = QFile::encodeName(key);
        if (QFile::exists(key + QStringLiteral(".pub")))
            files.publicKey = QFile::encodeName(key + QStringLiteral(".pub"));
        break;
    }
    return files;
}

} // namespace

QUrl UpdateAddress::fileUrl(const QString& fileName) const
{
    QUrl url;
    url.setScheme(scheme);
    url.setHost(host);
    url.setPort(port);
    url.setPath(folder + fileName);
    return url;
}

std::optional<UpdateAddress> parseUpdateAddress(const QString& input, int ftpPort, QString* error)
{
    const QString text = input.trimmed();
    if (text.isEmpty()) {
        refuse(error, QStringLiteral("no address"));
        return std::nullopt;
    }
    UpdateAddress address;
    QUrl url;
    if (text.contains(QLatin1String("://"))) {
        url = QUrl(text, QUrl::StrictMode);
        address.scheme = url.scheme().toLower();
        if (!kSchemes.contains(address.scheme)) {
            refuse(error, QStringLiteral("only ftp, ftps, sftp and https addresses are accepted"));
            return std::nullopt;
        }
        address.user = url.userName();
        address.password = url.password();
        address.folder = url.path();
    } else {
        // A bare host (with a port perhaps): nothing else may follow it.
        for (QChar c : text) {
            if (c.isSpace() || c == u'/' || c == u'@' || c == u'?' || c == u'#') {
                refuse(error, QStringLiteral("a server name cannot hold '%1'").arg(c));
                return std::nullopt;
            }
        }
        url = QUrl(QStringLiteral("ftp://") + text, QUrl::StrictMode);
        address.scheme = QStringLiteral("ftp");
    }
    if (!checkUrl(url, error))
        return std::nullopt;
    address.host = url.host();
    address.port = url.port(defaultPort(address.scheme, ftpPort));
    if (!address.folder.endsWith(u'/'))
        address.folder += u'/';
    return address;
}

// What one get() shares with its thread. The thread is the only one to touch it until it has finished.
struct UpdateTransfer::Job {
    UpdateTransfer* owner = nullptr;
    QThread* thread = nullptr;
    QFile file;
    qint64 maxBytes = 0;
    qint64 written = 0;
    bool tooLarge = false;
    curl_off_t lastReported = -1;
    CURLcode result = CURLE_OK;
    long responseCode = 0;
    curl_off_t connectTime = 0;
    char errorText[CURL_ERROR_SIZE] = {};

    static size_t write(char* data, size_t size, size_t count, void* user);
    static int progress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t);
};

size_t UpdateTransfer::Job::write(char* data, size_t size, size_t count, void* user)
{
    auto* job = static_cast<Job*>(user);
    const auto length = static_cast<qint64>(size * count);
    if (job->written + length > job->maxBytes) {
        job->tooLarge = true;
        return 0; // anything short of `length` ends the transfer with a write error
    }
    if (job->file.write(data, length) != length)
        return 0; // a write error that is not tooLarge: the local file failed
    job->written += length;
    return static_cast<size_t>(length);
}

// libcurl calls this at least once a second, while connecting too, so a cancel is seen promptly.
int UpdateTransfer::Job::progress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t)
{
    auto* job = static_cast<Job*>(user);
    UpdateTransfer* owner = job->owner;
    if (owner->m_cancel.load())
        return 1;
    if (now != job->lastReported) {
        job->lastReported = now;
        QMetaObject::invokeMethod(
            owner, [owner, now, total] { emit owner->dataTransferProgress(now, total); }, Qt::QueuedConnection);
    }
    return 0;
}

UpdateTransfer::UpdateTransfer(QObject* parent) : QObject(parent) {}

UpdateTransfer::~UpdateTransfer()
{
    if (m_job) {
        m_cancel = true;
        m_job->thread->wait();
        delete m_job->thread;
        m_job->file.remove();
    }
    if (m_curl)
        CurlLibrary::get(nullptr)->easyCleanup(asCurl(m_curl));
}

int UpdateTransfer::connectToHost(const QString& address, int port)
{
    return enqueue({Command::Connect, 0, address, {}, port, 0});
}

int UpdateTransfer::login(const QString& user, const QString& password, bool orAnonymous)
{
    Command command{Command::Login, 0, user, password, 0, 0};
    command.orAnonymous = orAnonymous;
    return enqueue(command);
}

int UpdateTransfer::get(const QString& fileName, const QString& localPath, qint64 maxBytes)
{
    return enqueue({Command::Get, 0, fileName, localPath, 0, maxBytes});
}

void UpdateTransfer::abort()
{
    if (!isBusy())
        return;
    m_queue.clear();
    if (m_running) {
        m_cancel = true; // the running get ends through its progress callback
        return;
    }
    m_error = Cancelled;
    m_errorString.clear();
    emit done(true);
}

int UpdateTransfer::enqueue(Command command)
{
    command.id = m_nextId++;
    m_queue.append(command);
    scheduleNext();
    return command.id;
}

// Commands start from the event loop, as an FTP client's do: the caller connects to the signals after
// queueing and still sees every step.
void UpdateTransfer::scheduleNext()
{
    if (m_running || m_scheduled || m_queue.isEmpty())
        return;
    m_scheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_scheduled = false;
        startNext();
    });
}

void UpdateTransfer::startNext()
{
    if (m_running || m_queue.isEmpty())
        return;
    const Command command = m_queue.takeFirst();
    m_error = NoError;
    m_errorString.clear();
    m_refusedUser.clear();
    m_anonymousRefused = false;
    emit commandStarted(command.id);
    switch (command.kind) {
    case Command::Connect: {
        QString why;
        m_address = parseUpdateAddress(command.first, command.port, &why);
        if (!m_address)
            return fail(command.id, BadAddress, why);
        if (!kHasSftp && m_address->scheme == QLatin1String("sftp"))
            return fail(command.id, Unsupported, langText(Lang::UpdateSftpUnavailable));
        return finishCommand(command.id);
    }
    case Command::Login:
        m_user = command.first;
        m_password = command.second;
        m_orAnonymous = command.orAnonymous;
        m_anonymous = false;
        return finishCommand(command.id);
    case Command::Get:
        return startGet(command);
    }
}

void UpdateTransfer::startGet(const Command& command)
{
    if (!m_address)
        return fail(command.id, BadAddress, QStringLiteral("no server to fetch from"));
    QString why;
    const CurlLibrary* lib = CurlLibrary::get(&why);
    if (!lib)
        return fail(command.id, TransferFailed, why);
    auto job = std::make_unique<Job>();
    job->owner = this;
    job->maxBytes = command.maxBytes;
    job->file.setFileName(command.second + QStringLiteral(".part"));
    if (!job->file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(command.id, LocalFile, job->file.errorString());

    if (!m_curl)
        m_curl = lib->easyInit();
    if (!m_curl) {
        job->file.remove();
        return fail(command.id, TransferFailed, QStringLiteral("libcurl cannot make a transfer handle"));
    }
    CURL* curl = asCurl(m_curl);
    lib->easyReset(curl);
    const QByteArray url = m_address->fileUrl(command.first).toEncoded();
    // The URL's own credentials win over the ones given to login(). An anonymous FTP login is the user
    // "anonymous" with any password; an e-mail-like one is what servers traditionally ask for (RFC 1635).
    const bool own = !m_address->user.isEmpty();
    const bool anonymous = !own && m_anonymous;
    const QByteArray user = anonymous ? QByteArray("anonymous") : (own ? m_address->user : m_user).toUtf8();
    const QByteArray password =
        anonymous ? QByteArray("cardsuite@") : (own ? m_address->password : m_password).toUtf8();
    const QByteArray caFile = m_limits.caFile.toLocal8Bit();
    lib->easySetopt(curl, CURLOPT_URL, url.constData());
    // Without its protocol list the handle would follow any scheme libcurl knows (file:// among them).
    if (const CURLcode code = lib->easySetopt(curl, CURLOPT_PROTOCOLS_STR, kProtocols); code != CURLE_OK) {
        job->file.remove();
        return fail(command.id, TransferFailed, QString::fromUtf8(lib->easyStrerror(code)));
    }
    lib->easySetopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    lib->easySetopt(curl, CURLOPT_MAXREDIRS, 5L);
    lib->easySetopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    if (!user.isEmpty()) {
        lib->easySetopt(curl, CURLOPT_USERNAME, user.constData());
        lib->easySetopt(curl, CURLOPT_PASSWORD, password.constData());
    }
    // Schannel (Windows) checks against the system's certificate store when no file is given, and against the
    // file alone when one is (libcurl 7.60 and later), as OpenSSL does elsewhere. The path goes in the
    // system's code page, as libcurl built without Unicode file names opens it.
    if (!caFile.isEmpty())
        lib->easySetopt(curl, CURLOPT_CAINFO, caFile.constData());
#ifdef Q_OS_WIN
    // Schannel refuses a certificate whose revocation list cannot be fetched (no distribution point in a
    // private authority's certificates, an offline list server); a revoked certificate is still refused.
    lib->easySetopt(curl, CURLOPT_SSL_OPTIONS, long(CURLSSLOPT_REVOKE_BEST_EFFORT));
#endif
    if (m_address->scheme == QLatin1String("sftp")) {
        // Without a known_hosts file libcurl takes any host key, and the installer the updater hands to the
        // package manager could come from whoever answers in the server's place. With one, a host that is
        // not listed, or listed with another key, is refused (as "ssh -o StrictHostKeyChecking=yes" does).
        const SshFiles ssh = sshFiles(m_limits.sshFolder);
        lib->easySetopt(curl, CURLOPT_SSH_KNOWNHOSTS, ssh.knownHosts.constData());
        if (!ssh.privateKey.isEmpty()) {
            lib->easySetopt(curl, CURLOPT_SSH_PRIVATE_KEYFILE, ssh.privateKey.constData());
            if (!ssh.publicKey.isEmpty())
                lib->easySetopt(curl, CURLOPT_SSH_PUBLIC_KEYFILE, ssh.publicKey.constData());
        } else {
            // No key of our own: libcurl would otherwise look for one in the working folder too.
            lib->easySetopt(curl, CURLOPT_SSH_AUTH_TYPES,
                            long(CURLSSH_AUTH_PASSWORD | CURLSSH_AUTH_KEYBOARD | CURLSSH_AUTH_AGENT));
        }
    }
    lib->easySetopt(curl, CURLOPT_NOSIGNAL, 1L); // no SIGALRM in a threaded program
    lib->easySetopt(curl, CURLOPT_FAILONERROR, 1L);
    lib->easySetopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(m_limits.connectTimeoutMs));
    lib->easySetopt(curl, CURLOPT_LOW_SPEED_LIMIT, long(m_limits.lowSpeedBytes));
    lib->easySetopt(curl, CURLOPT_LOW_SPEED_TIME, long(m_limits.lowSpeedSeconds));
    // An FTP or SFTP server that stops answering commands is not covered by the speed limit.
    lib->easySetopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(m_limits.lowSpeedSeconds));
    lib->easySetopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(command.maxBytes));
    lib->easySetopt(curl, CURLOPT_WRITEFUNCTION, &Job::write);
    lib->easySetopt(curl, CURLOPT_WRITEDATA, job.get());
    lib->easySetopt(curl, CURLOPT_NOPROGRESS, 0L);
    lib->easySetopt(curl, CURLOPT_XFERINFOFUNCTION, &Job::progress);
    lib->easySetopt(curl, CURLOPT_XFERINFODATA, job.get());
    lib->easySetopt(curl, CURLOPT_ERRORBUFFER, job->errorText);

    m_cancel = false;
    m_running = true;
    Job* raw = job.get();
    // libcurl copies every text option, so the byte arrays above may go when this function returns.
    raw->thread = QThread::create([raw, curl, lib] {
        raw->result = lib->easyPerform(curl);
        lib->easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &raw->responseCode);
        lib->easyGetinfo(curl, CURLINFO_CONNECT_TIME_T, &raw->connectTime);
    });
    connect(raw->thread, &QThread::finished, this, [this, command] { getFinished(command); });
    m_job = std::move(job);
    raw->thread->start();
}

namespace {

struct Outcome {
    UpdateTransfer::Error error;
    QString text;
};

Outcome classify(CURLcode result, long responseCode, bool connected, const char* errorText)
{
    const QString words = QString::fromUtf8(*errorText ? errorText : CurlLibrary::get(nullptr)->easyStrerror(result));
    switch (result) {
    case CURLE_OK:
        return {UpdateTransfer::NoError, {}};
    case CURLE_ABORTED_BY_CALLBACK:
        return {UpdateTransfer::Cancelled, {}};
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
        return {UpdateTransfer::Unreachable, words};
    case CURLE_OPERATION_TIMEDOUT:
        return {connected ? UpdateTransfer::TimedOut : UpdateTransfer::Unreachable, words};
    case CURLE_LOGIN_DENIED:
        return {UpdateTransfer::LoginRefused, words};
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_FTP_COULDNT_RETR_FILE:
        return {UpdateTransfer::FileNotFound, words};
    case CURLE_FILESIZE_EXCEEDED:
        return {UpdateTransfer::TooLarge, words};
    case CURLE_PEER_FAILED_VERIFICATION:
        return {UpdateTransfer::Unverified, words};
    case CURLE_HTTP_RETURNED_ERROR:
        if (responseCode == 401 || responseCode == 403)
            return {UpdateTransfer::LoginRefused, words};
        if (responseCode == 404 || responseCode == 410)
            return {UpdateTransfer::FileNotFound, words};
        return {UpdateTransfer::TransferFailed, words};
    default:
        return {UpdateTransfer::TransferFailed, words};
    }
}

// Replaces `target` in one step, so a reader sees the old file or the new one, never a mix or none.
bool replaceFile(const QString& from, const QString& target, QString* error)
{
    std::error_code code;
    std::filesystem::rename(QFile::encodeName(from).toStdString(), QFile::encodeName(target).toStdString(), code);
    if (code)
        *error = QString::fromStdString(code.message());
    return !code;
}

} // namespace

void UpdateTransfer::getFinished(const Command& command)
{
    std::unique_ptr<Job> job = std::move(m_job);
    job->thread->deleteLater();
    m_running = false;
    Outcome outcome = classify(job->result, job->responseCode, job->connectTime > 0, job->errorText);
    if (job->result == CURLE_WRITE_ERROR)
        outcome = job->tooLarge ? Outcome{TooLarge, {}} : Outcome{LocalFile, job->file.errorString()};
    if (outcome.error == NoError && !job->file.flush())
        outcome = {LocalFile, job->file.errorString()};
    job->file.close();
    QString why;
    if (outcome.error == NoError && !replaceFile(job->file.fileName(), command.second, &why))
        outcome = {LocalFile, why};
    if (outcome.error != NoError) {
        job->file.remove();
        if (outcome.error == LoginRefused && retryAnonymously(command))
            return;
        return fail(command.id, outcome.error, outcome.text);
    }
    finishCommand(command.id);
}

// A server that refused login()'s user may still take anonymous users: the same get again, anonymously.
bool UpdateTransfer::retryAnonymously(const Command& command)
{
    const bool own = !m_address->user.isEmpty();
    m_refusedUser = own ? m_address->user : m_user;
    m_anonymousRefused = !own && m_anonymous;
    const bool ftp = m_address->scheme == QLatin1String("ftp") || m_address->scheme == QLatin1String("ftps");
    if (own || !ftp || !m_orAnonymous || m_anonymous)
        return false;
    m_anonymous = true;
    startGet(command);
    return true;
}

void UpdateTransfer::fail(int id, Error error, const QString& text)
{
    m_queue.clear();
    m_error = error;
    m_errorString = text;
    emit commandFinished(id, true);
    emit done(true);
}

void UpdateTransfer::finishCommand(int id)
{
    emit commandFinished(id, false);
    if (m_queue.isEmpty())
        emit done(false);
    else
        scheduleNext();
}
