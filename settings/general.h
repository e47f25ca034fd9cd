#pragma once

#include "SettingsPageWidget.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Start-up options, the user data file, the interface language and how the program reaches the card.
class general : public SettingsPageWidget
{
    Q_OBJECT
public:
    explicit general(QWidget* parent = nullptr);

    void setSettings(AppSettings* settings) { m_settings = settings; }
    void load(AppSettings& settings) override;

    // The program the autostart entry starts; the running program unless a test set another.
    void setProgramPath(const QString& path) { m_program = path; }

public slots:
    void on_GenealSaveBtn_clicked();
    void on_browseBtn_clicked();

protected:
    void retranslate() override;
    void showEvent(QShowEvent* event) override;

private:
#ifndef Q_OS_WIN
    // The card access chosen in the box: written to AppSetting.ini and used from the next look at the card,
    // unless a link stands (then the box goes back and the user is told).
    void saveCardAccess();
    void showRoad();
#endif

    AppSettings* m_settings = nullptr;
    QString m_program;
    QGroupBox* m_startGB;
    QCheckBox* m_windowStart;
    QCheckBox* m_minStart;
    QGroupBox* m_userDataGB;
    QLineEdit* m_path;
    QPushButton* m_browse;
    QGroupBox* m_langGB;
    QLabel* m_langLab;
    QComboBox* m_lang;
    QGroupBox* m_accessGB;
    QLabel* m_accessLab;
    QComboBox* m_access;
    QLabel* m_accessInUse;
    QPushButton* m_save;
};
