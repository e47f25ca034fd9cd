/*
 * Runs a background check of the update server: `startIfDue` decides whether a check is due,
 * creates a private temporary folder and a fresh `UpdateTransfer`, and queues the session and
 * version-file downloads into it. While the transfer runs, each failing command's id is recorded,
 * and the queued `done` signal leads to `transferDone`. `transferDone` sorts the outcome into
 * three cases: no signature (answered but untrusted), any other transfer error (unanswered), or a
 * signature check followed by a version comparison. `m_client`, `m_downloads`, `m_signatureId` and
 * `m_failedId` carry the state between the two calls.
 */
#include "AutoUpdateCheck.h"

#include "AppSettings.h"
#include "DataDir.h"
#include "LangTable.h"
#include "Log.h"
#include "ReleaseSignature.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

AutoUpdateCheck::AutoUpdateCheck(QObject* parent)
    : QObject(parent), m_programFolder(QCoreApplication::applicationDirPath())
{
}

AutoUpdateCheck::~AutoUpdateCheck() = default;

bool AutoUpdateCheck::startIfDue(const AppSettings& settings, const QDate& today)
{
    // An `autoUpdate` of 0 turns checks off, and a blank URL names no server. A client still busy
    // from an earlier check is left alone, since assigning a new one to `m_client` would destroy
    // it mid-transfer.
    if (settings.autoUpdate == 0 || settings.URLTxt.trimmed().isEmpty() || (m_client && m_client->isBusy()))
        return false;
    // The period in days comes from the settings' `today` and `dayUpdate` values and is measured
    // from `settings.date`.
    if (!updateCheckDue(settings.date, updatePeriodDays(settings.today, settings.dayUpdate), today))
        return false;
    // Into a private folder of the check's own, never the data folder.
    m_downloads =
        std::make_unique<QTemporaryDir>(QDir(QDir::tempPath()).filePath(QStringLiteral("cardsuite-update-XXXXXX")));
    if (!m_downloads->isValid())
        return false;
    // Reset so that a failure left from a previous check is not taken for one of this check's
    // commands.
    m_failedId = 0;
    m_client = std::make_unique<UpdateTransfer>();
    m_client->setLimits(m_limits);
    // The connection is queued, so `transferDone` runs later from the event loop rather than
    // inside the client's own emission of `done`.
    connect(m_client.get(), &UpdateTransfer::done, this, &AutoUpdateCheck::transferDone, Qt::QueuedConnection);
    connect(m_client.get(), &UpdateTransfer::commandFinished, this, [this](int id, bool error) {
        if (error)
            m_failedId = id;
    });
    queueUpdateSession(*m_client, settings.URLTxt.trimmed());
    // Only the signature command's id is kept, so that `transferDone` can tell its failure apart
    // from any other.
    m_signatureId = queueVersionFiles(*m_client, m_downloads->path()).signature;
    return true;
}

void AutoUpdateCheck::transferDone(bool error)
{
    const QDir folder(m_downloads->path());
    // Only a FileNotFound on the signature command counts as an answer: the server replied but
    // offers nothing signed, so the period restarts with `finished(true)`.
    if (error && m_failedId == m_signatureId && m_client->error() == UpdateTransfer::FileNotFound) {
        writeLog(LogLevel::Warning, QStringLiteral("automatic update check: the server has no version.ini.sig"));
        emit untrustedRelease(langText(Lang::UpdateUnsigned).arg(QLatin1String(SignatureFile)));
        emit finished(true);
        return;
    }
    // Any other failure means the server could not be asked, and `finished(false)` leaves the
    // check to be tried again.
    if (error) {
        writeLog(QStringLiteral("automatic update check failed: %1").arg(m_client->errorString()));
        emit finished(false);
        return;
    }
    // A key file set through `setReleaseKeyFile` replaces the one found from the program folder.
    const QString keyPath = m_releaseKeyFile.isEmpty() ? releaseKeyPath(m_programFolder) : m_releaseKeyFile;
    QString why;
    const SignatureCheck check = checkFetchedRelease(folder.path(), keyPath, &why);
    if (check != SignatureCheck::Valid) {
        writeLog(LogLevel::Warning, QStringLiteral("automatic update check: version.ini refused: %1").arg(why));
        emit untrustedRelease(check == SignatureCheck::NoKey ? langText(Lang::UpdateNoReleaseKey)
                                                             : langText(Lang::UpdateUnsigned).arg(why));
        emit finished(true);
        return;
    }
    ReleaseProblem problem = ReleaseProblem::None;
    const ServerRelease release = readRelease(folder.filePath(QLatin1String(VersionFile)), &problem);
    // `newerVersion` is emitted only for a readable version.ini that is newer than the installed
    // version; `finished(true)` follows either way.
    if (problem == ReleaseProblem::None &&
        isNewerVersion(release.version, installedVersion(dataDirectory(), m_programFolder)))
        emit newerVersion(release);
    emit finished(true);
}
