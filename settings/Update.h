#pragma once

#include "LangTable.h"
#include "SettingsPageWidget.h"
#include "UpdateInfo.h"
#include "UpdateTransfer.h"

#include <functional>
#include <memory>

class InstallerLauncher;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTemporaryDir;

// The update options (automatic check and its period, the server's address) and an update on demand: fetch
// version.ini, compare it with the installed version, and on the user's word fetch the installer, check
// it, hand it to the system's installer and end the program.
class Update : public SettingsPageWidget
{
    Q_OBJECT
public:
    // Which file the transfer in progress brings: version.ini, or the installer.
    enum Stage { VersionStage, InstallerStage };

    explicit Update(QWidget* parent = nullptr);
    ~Update() override;

    void load(AppSettings& settings) override;

    Stage stage() const { return m_stage; }
    bool isBusy() const;

    // Fetches the installer of a release that the automatic check found and the user agreed to.
    void downloadRelease(const QString& address, const ServerRelease& release);

    // Tests: time-outs and trusted certificates of the transfers, what starts the installer, what ends the
    // program, and the program's folder (old.ini is looked for beside it).
    void setLimits(const TransferLimits& limits) { m_limits = limits; }
    void setLauncher(std::unique_ptr<InstallerLauncher> launcher);
    void setProgramEnd(std::function<void()> end) { m_endProgram = std::move(end); }
    void setProgramFolder(const QString& folder) { m_programFolder = folder; }
    // Tests: the release key to trust instead of the one installed with the program.
    void setReleaseKeyFile(const QString& path) { m_releaseKeyFile = path; }
    // The private folder of the run in progress (or of the last one, until the next starts).
    QString downloadFolder() const;

signals:
    // An update run has ended, whichever way (tests wait for it).
    void runFinished();

public slots:
    void on_disabelUpdateRAD_clicked();
    void on_resetAllBtn_clicked();
    void on_saveBtn_clicked();
    void on_autoUpdateRAD_clicked();
    void on_updateNowBtn_clicked();
    void d_stat(int id);
    void d_done(bool error);
    void on_cancelBtn_clicked();

protected:
    void retranslate() override;

private:
    bool acceptAddress(const QString& address);
    bool startTransfer(const QString& address);
    bool releaseIsTrusted();
    QString downloaded(const QString& name) const;
    void fetchInstaller();
    void versionArrived();
    void installerArrived();
    void showFailure();
    void endRun();
    void showProgress(qint64 done, qint64 total);
    void say(Lang title, const QString& text);

    AppSettings* m_settings = nullptr;
    Stage m_stage = VersionStage;
    std::unique_ptr<UpdateTransfer> m_client;
    int m_connectId = 0;
    int m_loginId = 0;
    int m_getId = 0;
    int m_signatureId = 0;
    int m_failedId = 0;
    std::unique_ptr<QTemporaryDir> m_downloads;
    QString m_releaseKeyFile;
    ServerRelease m_release;
    TransferLimits m_limits;
    std::unique_ptr<InstallerLauncher> m_launcher;
    std::function<void()> m_endProgram;
    QString m_programFolder;
    Lang m_buttonCaption = Lang::UpdateNow;

    QRadioButton* m_disabled;
    QRadioButton* m_auto;
    QComboBox* m_days;
    QLabel* m_dayLab;
    QLabel* m_urlLab;
    QLineEdit* m_url;
    QProgressBar* m_progress;
    QPushButton* m_cancel;
    QPushButton* m_reset;
    QPushButton* m_updateNow;
    QPushButton* m_save;
};
