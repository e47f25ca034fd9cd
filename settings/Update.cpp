/*
 * A settings page for updates: it stores the options of the automatic check and runs an update in
 * two stages. A run gets a new UpdateTransfer and a private temporary folder, then fetches
 * version.ini and its signature (VersionStage), checks the signature and the version and asks the
 * user. It then fetches the package (InstallerStage), checks its SHA-256 and its own fields, asks
 * again and hands it to an InstallerLauncher before ending the program. The client's queued done()
 * drives d_done(), which routes by m_stage, and every path of a run ends in endRun(), which resets
 * the stage and the controls and emits runFinished().
 */
#include "Update.h"

#include "AppSettings.h"
#include "DataDir.h"
#include "InstallerLauncher.h"
#include "Log.h"
#include "MessageBox.h"
#include "ReleaseSignature.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <algorithm>

namespace {

// Names a widget and returns it so the constructor can build and name each member in one
// expression.
template <typename T> T* named(T* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// The check periods in days, in the order of the combo box; the stored dayUpdate is an index into
// this list.
constexpr int kPeriods[] = {1, 7, 15, 30};

// The steps of a run, for whoever asks for them (QT_LOGGING_RULES="cardsuite.update.debug=true"); off by
// default, so nothing of it reaches the terminal the program was started from.
Q_LOGGING_CATEGORY(lcUpdate, "cardsuite.update", QtInfoMsg)
constexpr qint64 kInstallerMax = qint64(2) << 30;

} // namespace

// By default the package is started through SystemInstallerLauncher and the program ends with
// QCoreApplication::exit(0); m_programFolder, the executable's folder, is later used to find the
// release key and the installed version.
Update::Update(QWidget* parent)
    : SettingsPageWidget(parent), m_launcher(std::make_unique<SystemInstallerLauncher>()),
      m_endProgram([] { QCoreApplication::exit(0); }), m_programFolder(QCoreApplication::applicationDirPath()),
      m_disabled(named(new QRadioButton(this), "disabelUpdateRAD")),
      m_auto(named(new QRadioButton(this), "autoUpdateRAD")), m_days(named(new QComboBox(this), "dayList")),
      m_dayLab(named(new QLabel(this), "dayLab")), m_urlLab(named(new QLabel(this), "URLLab")),
      m_url(named(new QLineEdit(this), "URLTxt")), m_progress(named(new QProgressBar(this), "updateProgress")),
      m_cancel(named(new QPushButton(this), "cancelBtn")), m_reset(named(new QPushButton(this), "resetAllBtn")),
      m_updateNow(named(new QPushButton(this), "updateNowBtn")), m_save(named(new QPushButton(this), "saveBtn"))
{
    setObjectName(QStringLiteral("Update"));
    m_disabled->setGeometry(10, 40, 400, 24);
    m_auto->setGeometry(10, 75, 220, 24);
    m_days->setGeometry(235, 73, 80, 26);
    m_dayLab->setGeometry(325, 75, 80, 24);
    m_urlLab->setGeometry(10, 115, 60, 24);
    m_url->setGeometry(75, 113, 360, 26);
    m_progress->setGeometry(10, 160, 420, 24);
    m_cancel->setGeometry(440, 157, 95, 30);
    m_reset->setGeometry(10, 300, 150, 30);
    m_updateNow->setGeometry(215, 300, 150, 30);
    m_save->setGeometry(425, 300, 95, 30);
    // Each item shows its day count, but the index, not the text, is what gets stored.
    for (int days : kPeriods)
        m_days->addItem(QString::number(days));
    m_auto->setChecked(true);
    m_days->setCurrentIndex(0);
    // Progress and Cancel are shown only while a run is under way.
    m_progress->hide();
    m_cancel->hide();
    connect(m_disabled, &QRadioButton::clicked, this, &Update::on_disabelUpdateRAD_clicked);
    connect(m_auto, &QRadioButton::clicked, this, &Update::on_autoUpdateRAD_clicked);
    connect(m_reset, &QPushButton::clicked, this, &Update::on_resetAllBtn_clicked);
    connect(m_save, &QPushButton::clicked, this, &Update::on_saveBtn_clicked);
    connect(m_updateNow, &QPushButton::clicked, this, &Update::on_updateNowBtn_clicked);
    connect(m_cancel, &QPushButton::clicked, this, &Update::on_cancelBtn_clicked);
    retranslate();
}

Update::~Update() = default;

void Update::retranslate()
{
    titleLabel()->setText(QStringLiteral("         ") + langText(Lang::Update2));
    m_disabled->setText(langText(Lang::UnableToAutoUpdate));
    m_auto->setText(langText(Lang::PerOfAutoUpdate));
    m_dayLab->setText(langText(Lang::Day));
    m_urlLab->setText(QStringLiteral("URL:"));
    m_cancel->setText(langText(Lang::Cancel));
    m_reset->setText(langText(Lang::ResetToInit));
    // The caption of the update button is kept in m_buttonCaption, so a language change restores
    // whichever caption the last run left.
    m_updateNow->setText(langText(m_buttonCaption));
    m_save->setText(langText(Lang::Save));
}

void Update::setLauncher(std::unique_ptr<InstallerLauncher> launcher)
{
    // installerArrived() uses whichever launcher is set when the package has been checked.
    m_launcher = std::move(launcher);
}

bool Update::isBusy() const
{
    // Before the first run there is no client, so the page is not busy.
    return m_client && m_client->isBusy();
}

void Update::load(AppSettings& settings)
{
    m_settings = &settings;
    (settings.autoUpdate == 0 ? m_disabled : m_auto)->setChecked(true);
    // The day list is enabled only while automatic updates are on, as the two radio handlers also
    // keep it.
    m_days->setEnabled(settings.autoUpdate != 0);
    // A stored index outside the list falls back to the first period, one day.
    m_days->setCurrentIndex(settings.dayUpdate >= 0 && settings.dayUpdate < m_days->count() ? settings.dayUpdate : 0);
    m_url->setText(settings.URLTxt);
}

void Update::on_disabelUpdateRAD_clicked()
{
    m_days->setEnabled(false);
}

void Update::on_autoUpdateRAD_clicked()
{
    m_days->setEnabled(true);
}

// The page's fields go back to the first-run values; like any other change they are kept once saved.
void Update::on_resetAllBtn_clicked()
{
    m_disabled->setChecked(true);
    m_days->setEnabled(false);
    m_days->setCurrentIndex(0);
    m_url->clear();
}

void Update::on_saveBtn_clicked()
{
    if (!m_settings)
        return;
    const QString address = m_url->text().trimmed();
    // An empty address is allowed and stored; a non-empty one must parse, and acceptAddress()
    // shows why when it does not.
    if (!address.isEmpty() && !acceptAddress(address))
        return;
    m_settings->autoUpdate = m_auto->isChecked() ? 1 : 0;
    m_settings->URLTxt = address;
    m_settings->dayUpdate = m_days->currentIndex();
    // today receives the day count, not the index: index 2 stores 15, and qBound turns an index of
    // -1 into the first period, 1 day.
    m_settings->today = kPeriods[qBound(0, m_days->currentIndex(), 3)];
    m_settings->date = compactDate(QDate::currentDate());
    emit writeINI();
    MessageBox::information(this, QStringLiteral("LinkDesk"), langText(Lang::SaveOK));
}

bool Update::acceptAddress(const QString& address)
{
    // The empty check serves the manual update, which unlike saving needs an address.
    if (address.isEmpty()) {
        say(Lang::UpdateNotice, langText(Lang::UpdateNoAddress));
        return false;
    }
    if (!parseUpdateAddress(address)) {
        say(Lang::UpdateNotice, langText(Lang::UpdateBadAddress).arg(address));
        return false;
    }
    return true;
}

void Update::on_updateNowBtn_clicked()
{
    const QString address = m_url->text().trimmed();
    // Nothing starts while a run is in progress or when the address is refused.
    if (isBusy() || !acceptAddress(address))
        return;
    // The stage is set before startTransfer so d_done() takes the run's first completion as the
    // version files.
    m_stage = VersionStage;
    if (!startTransfer(address))
        return;
    // The ids of both downloads are kept so d_stat() and showFailure() can tell which command
    // reported.
    const VersionFileIds ids = queueVersionFiles(*m_client, m_downloads->path());
    m_getId = ids.ini;
    m_signatureId = ids.signature;
}

// A release the automatic check found, and whose signature it checked.
void Update::downloadRelease(const QString& address, const ServerRelease& release)
{
    // A release found elsewhere is stored and the run goes straight to InstallerStage, without
    // fetching version.ini; fetchInstaller() sets the stage.
    if (isBusy() || !acceptAddress(address))
        return;
    m_release = release;
    if (startTransfer(address))
        fetchInstaller();
}

QString Update::downloadFolder() const
{
    // Empty before the first run and after a failed folder creation.
    return m_downloads ? m_downloads->path() : QString();
}

QString Update::downloaded(const QString& name) const
{
    // Only called while a run has its folder; the server's file name is joined to that folder.
    return QDir(m_downloads->path()).filePath(name);
}

// Every run has a client of its own; the previous one has finished and goes with it. What a run fetches
// goes into a folder of its own that only the user can enter, never into the data folder: a server's file
// name can then replace nothing of the user's. The folder goes with the run.
bool Update::startTransfer(const QString& address)
{
    // Assigning the new QTemporaryDir destroys the previous run's one, which deletes its folder
    // unless auto-removal was turned off for a started installer.
    m_downloads =
        std::make_unique<QTemporaryDir>(QDir(QDir::tempPath()).filePath(QStringLiteral("cardsuite-update-XXXXXX")));
    if (!m_downloads->isValid()) {
        say(Lang::UpdateNotice, langText(Lang::CreateFileFailed) + u'\n' + m_downloads->errorString());
        m_downloads.reset();
        return false;
    }
    // Cleared so an id from the last run cannot match this one; the lambda below keeps the id of
    // the latest failing command.
    m_failedId = 0;
    // The previous client is destroyed here, which is why done() is connected queued: the old
    // client is not inside its own emission at this point.
    m_client = std::make_unique<UpdateTransfer>();
    connect(m_client.get(), &UpdateTransfer::commandFinished, this, [this](int id, bool error) {
        if (error)
            m_failedId = id;
    });
    // The limits are set before any command is queued.
    m_client->setLimits(m_limits);
    connect(m_client.get(), &UpdateTransfer::commandStarted, this, &Update::d_stat);
    connect(m_client.get(), &UpdateTransfer::done, this, &Update::d_done, Qt::QueuedConnection);
    connect(m_client.get(), &UpdateTransfer::dataTransferProgress, this, &Update::showProgress);
    // Connect and login are queued first; the caller then queues its downloads on the same client.
    const UpdateSessionIds ids = queueUpdateSession(*m_client, address);
    m_connectId = ids.connect;
    m_loginId = ids.login;
    m_updateNow->setEnabled(false);
    // A 0,0 range shows a busy indicator until showProgress() learns a total.
    m_progress->setRange(0, 0);
    m_progress->show();
    m_cancel->setEnabled(true);
    m_cancel->show();
    return true;
}

void Update::fetchInstaller()
{
    m_stage = InstallerStage;
    m_buttonCaption = Lang::DownloadingUpdate;
    m_updateNow->setText(langText(m_buttonCaption));
    m_updateNow->setEnabled(false);
    m_progress->setRange(0, 0);
    // The package is saved under the file name version.ini gives, inside the run's folder, and is
    // capped at kInstallerMax, 2 GiB.
    m_getId = m_client->get(m_release.file, downloaded(m_release.file), kInstallerMax);
}

void Update::showProgress(qint64 done, qint64 total)
{
    // An unknown total keeps the busy indicator.
    if (total <= 0) {
        m_progress->setRange(0, 0);
        return;
    }
    m_progress->setRange(0, 1000);
    // Progress is counted in thousandths: 300 of 1200 bytes gives 250, and clamp keeps the bar
    // within 0..1000 should done exceed total.
    m_progress->setValue(static_cast<int>(std::clamp<qint64>(done * 1000 / total, 0, 1000)));
}

void Update::on_cancelBtn_clicked()
{
    if (!isBusy())
        return;
    // The button is disabled so abort() is asked for only once per run.
    m_cancel->setEnabled(false);
    m_client->abort();
}

void Update::d_stat(int id)
{
    // Steps are logged only at the debug level of lcUpdate, which is off by default.
    if (id == m_connectId)
        qCDebug(lcUpdate, "connecting...");
    else if (id == m_loginId)
        qCDebug(lcUpdate, "login...");
    else if (id == m_getId)
        qCDebug(lcUpdate, "get file...");
}

// done() is taken queued: the boxes below run their own event loop, and the client that reported must not
// be inside its own signal when a new run replaces it.
void Update::d_done(bool error)
{
    // Without a client there is no run to finish.
    if (!m_client)
        return;
    if (error) {
        showFailure();
        endRun();
    } else if (m_stage == VersionStage) {
        versionArrived();
    } else {
        installerArrived();
    }
}

void Update::showFailure()
{
    const QString detail = m_client->errorString();
    // A server without version.ini.sig offers an unsigned release.
    if (m_failedId == m_signatureId && m_client->error() == UpdateTransfer::FileNotFound) {
        writeLog(LogLevel::Warning, QStringLiteral("update: the server has no version.ini.sig"));
        return say(Lang::UpdateTitle, langText(Lang::UpdateUnsigned).arg(QLatin1String(SignatureFile)));
    }
    // The file named in messages depends on the stage: version.ini first, then the release's
    // package.
    const QString file = m_stage == VersionStage ? QLatin1String(VersionFile) : m_release.file;
    writeLog(QStringLiteral("update failed: %1 %2").arg(int(m_client->error())).arg(detail));
    QString reason;
    // Cancelled, local-file, bad-address and unsupported errors show a box of their own and
    // return; the others build a reason under the common connect-failed heading.
    switch (m_client->error()) {
    case UpdateTransfer::Cancelled:
        return say(Lang::UpdateTitle, langText(Lang::UpdateCancelled));
    case UpdateTransfer::LocalFile:
        return say(Lang::UpdateNotice, langText(Lang::CreateFileFailed) + u'\n' + downloaded(file) + u'\n' + detail);
    case UpdateTransfer::BadAddress:
        return say(Lang::UpdateNotice, langText(Lang::UpdateBadAddress).arg(m_url->text()));
    case UpdateTransfer::Unsupported:
        return say(Lang::UpdateNotice, detail);
    case UpdateTransfer::Unreachable:
        reason = langText(Lang::UpdateUnreachable);
        break;
    case UpdateTransfer::LoginRefused:
        // Which logins were tried: the address's or the updater's user, and then perhaps an anonymous one.
        if (m_client->refusedUser().isEmpty())
            reason = langText(Lang::UpdateLoginRefused);
        else if (m_client->anonymousRefused())
            reason = langText(Lang::UpdateLoginRefusedBoth).arg(m_client->refusedUser());
        else
            reason = langText(Lang::UpdateLoginRefusedUser).arg(m_client->refusedUser());
        break;
    case UpdateTransfer::FileNotFound:
        reason = langText(Lang::UpdateFileMissing).arg(file);
        break;
    case UpdateTransfer::TimedOut:
        reason = langText(Lang::UpdateTimedOut);
        break;
    case UpdateTransfer::TooLarge:
        reason = langText(Lang::UpdateTooLarge).arg(file);
        break;
    case UpdateTransfer::Unverified:
        reason = langText(Lang::UpdateUnverified) + u'\n' + detail;
        break;
    case UpdateTransfer::NoError:
    case UpdateTransfer::TransferFailed:
        reason = detail;
        break;
    }
    say(Lang::UpdateTitle, langText(Lang::ServerConnectFailed) + u'\n' + reason);
}

// version.ini counts only with a signature the release key verifies; otherwise nothing of it is used, not
// even its version for a "latest version" answer.
bool Update::releaseIsTrusted()
{
    // m_releaseKeyFile, when set, takes the place of the key found from the program folder.
    const QString keyPath = m_releaseKeyFile.isEmpty() ? releaseKeyPath(m_programFolder) : m_releaseKeyFile;
    QString why;
    const SignatureCheck check = checkFetchedRelease(m_downloads->path(), keyPath, &why);
    if (check == SignatureCheck::Valid)
        return true;
    // With no detail, the key path is logged instead.
    writeLog(LogLevel::Warning, QStringLiteral("update: version.ini refused: %1").arg(why.isEmpty() ? keyPath : why));
    // NoKey has its own message; Invalid and NoVerifier both show the detail as an unsigned
    // release.
    if (check == SignatureCheck::NoKey)
        say(Lang::UpdateTitle, langText(Lang::UpdateNoReleaseKey));
    else
        say(Lang::UpdateTitle, langText(Lang::UpdateUnsigned).arg(why));
    return false;
}

void Update::versionArrived()
{
    if (!releaseIsTrusted())
        return endRun();
    ReleaseProblem problem = ReleaseProblem::None;
    // problem reports what readRelease found wrong; the checks below take it up in a set order.
    m_release = readRelease(downloaded(QLatin1String(VersionFile)), &problem);
    // Only a missing version stops here; other problems are reported after the version check, so
    // an equal or older release is answered with the latest-version message even when other fields
    // are faulty.
    if (problem == ReleaseProblem::NoVersion) {
        say(Lang::UpdateTitle, langText(Lang::UpdateNoVersion));
        return endRun();
    }
    const QString installed = installedVersion(dataDirectory(), m_programFolder);
    if (!isNewerVersion(m_release.version, installed)) {
        say(Lang::UpdateTitle, langText(Lang::LatestVersion));
        return endRun();
    }
    if (problem != ReleaseProblem::None) {
        say(Lang::UpdateTitle, langText(Lang::UpdateBadRelease));
        return endRun();
    }
    const QString question =
        langText(Lang::AskUpdateVersions)
            .arg(installed.isEmpty() ? langText(Lang::UpdateNoInstalledVersion) : installed, m_release.version);
    const auto answer =
        MessageBox::information(this, langText(Lang::UpdateTitle), question, QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return endRun();
    fetchInstaller();
}

// The package must be the one the signed version.ini describes: its checksum, and its own control fields
// (name, version, architecture), and still newer than what is installed.
void Update::installerArrived()
{
    const QString installer = downloaded(m_release.file);
    // A package whose checksum differs from the signed version.ini is deleted at once and the run
    // ends.
    if (!fileMatchesSha256(installer, m_release.sha256)) {
        QFile::remove(installer);
        writeLog(QStringLiteral("update: %1 does not match its SHA-256, deleted").arg(installer));
        say(Lang::UpdateTitle, langText(Lang::UpdateChecksumMismatch).arg(m_release.file));
        return endRun();
    }
    QString why;
    const QString installed = installedVersion(dataDirectory(), m_programFolder);
    // The version is checked again against what is installed now, then packageIsRelease compares
    // the package's own fields; either refusal deletes the package.
    if (!isNewerVersion(m_release.version, installed))
        why = QStringLiteral("%1 is not newer than %2").arg(m_release.version, installed);
    if (!why.isEmpty() || !packageIsRelease(installer, m_release.version, &why)) {
        QFile::remove(installer);
        writeLog(LogLevel::Warning, QStringLiteral("update: %1 refused: %2").arg(installer, why));
        say(Lang::UpdateTitle, langText(Lang::UpdateNotRelease).arg(why));
        return endRun();
    }
    const auto answer = MessageBox::information(this, langText(Lang::UpdateTitle), langText(Lang::AskInstall),
                                                QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return endRun(); // the download goes with the run's folder
    // On success auto-removal is turned off first, and the program ends through m_endProgram only
    // after endRun() has reset the controls.
    if (m_launcher->start(installer, &why)) {
        // The system's installer reads the package after the program has ended: its folder stays.
        m_downloads->setAutoRemove(false);
        writeLog(QStringLiteral("update: installer %1 started, the program ends").arg(installer));
        endRun();
        m_endProgram();
        return;
    }
    say(Lang::UpdateNotice, langText(Lang::InstallerStartFailed) + u'\n' + why);
    endRun();
}

// Whatever ended the run, the next one starts with version.ini again: a failed installer download must
// not make the next version.ini pass for an installer.
void Update::endRun()
{
    // After an installer-stage run the caption becomes UpdateNowAgain and stays so for later runs.
    if (m_stage == InstallerStage)
        m_buttonCaption = Lang::UpdateNowAgain;
    m_stage = VersionStage;
    m_updateNow->setText(langText(m_buttonCaption));
    m_updateNow->setEnabled(true);
    m_progress->hide();
    m_cancel->hide();
    // runFinished is emitted on every ending, success or failure.
    emit runFinished();
}

void Update::say(Lang title, const QString& text)
{
    MessageBox::information(this, langText(title), text);
}
