#pragma once

#include "UpdateInfo.h"
#include "UpdateTransfer.h"

#include <QObject>

#include <memory>

struct AppSettings;
class QTemporaryDir;

// The automatic update check: once the chosen period has passed, fetch version.ini and its signature in the
// background and say whether the server has a newer signed release, or that what it offers is not signed.
// It never downloads an installer; that takes the user's yes on the update page.
class AutoUpdateCheck : public QObject
{
    Q_OBJECT
public:
    explicit AutoUpdateCheck(QObject* parent = nullptr);
    ~AutoUpdateCheck() override;

    // Tests: time-outs and trusted certificates, and the program's folder (old.ini is looked for beside it).
    void setLimits(const TransferLimits& limits) { m_limits = limits; }
    void setProgramFolder(const QString& folder) { m_programFolder = folder; }
    void setReleaseKeyFile(const QString& path) { m_releaseKeyFile = path; }

    // Starts the check when the settings choose it, name a server and the period has passed on `today`;
    // false when no check starts.
    bool startIfDue(const AppSettings& settings, const QDate& today);

signals:
    void newerVersion(const ServerRelease& release);
    // The server answered with a release the release key does not vouch for; `text` says so in the user's
    // language. Nothing of it is offered.
    void untrustedRelease(const QString& text);
    // The check is over; `answered` is true when the server gave a version.ini (newer or not), so the
    // period starts again, false when it could not be asked (it is tried again at the next start).
    void finished(bool answered);

private:
    void transferDone(bool error);

    std::unique_ptr<UpdateTransfer> m_client;
    std::unique_ptr<QTemporaryDir> m_downloads;
    int m_signatureId = 0;
    int m_failedId = 0;
    QString m_releaseKeyFile;
    TransferLimits m_limits;
    QString m_programFolder;
};
