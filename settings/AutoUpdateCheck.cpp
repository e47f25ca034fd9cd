#include "AutoUpdateCheck.h"

#include "AppSettings.h"
#include "DataDir.h"
#include "Log.h"

#include <QCoreApplication>

AutoUpdateCheck::AutoUpdateCheck(QObject* parent)
    : QObject(parent), m_programFolder(QCoreApplication::applicationDirPath())
{
}

AutoUpdateCheck::~AutoUpdateCheck() = default;

bool AutoUpdateCheck::startIfDue(const AppSettings& settings, const QDate& today)
{
    if (settings.autoUpdate == 0 || settings.URLTxt.trimmed().isEmpty() || (m_client && m_client->isBusy()))
        return false;
    if (!updateCheckDue(settings.date, updatePeriodDays(settings.today, settings.dayUpdate), today))
        return false;
    m_client = std::make_unique<UpdateTransfer>();
    m_client->setLimits(m_limits);
    connect(m_client.get(), &UpdateTransfer::done, this, &AutoUpdateCheck::transferDone, Qt::QueuedConnection);
    queueUpdateSession(*m_client, settings.URLTxt.trimmed());
    queueVersionFile(*m_client);
    return true;
}

void AutoUpdateCheck::transferDone(bool error)
{
    if (error) {
        writeLog(QStringLiteral("automatic update check failed: %1").arg(m_client->errorString()));
        emit finished(false);
        return;
    }
    ReleaseProblem problem = ReleaseProblem::None;
    const ServerRelease release = readRelease(updateDataFile(QLatin1String(VersionFile)), &problem);
    if (problem == ReleaseProblem::None &&
        isNewerVersion(release.version, installedVersion(dataDirectory(), m_programFolder)))
        emit newerVersion(release);
    emit finished(true);
}
