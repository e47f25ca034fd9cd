#pragma once

#include "ApnDatabase.h"
#include "SettingsPageWidget.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
struct ConnectionProfile;

// Connection profiles of Profile.ini: list, add, edit, delete, save and the default one; with the dynamic
// choice the APN comes from the provider database for the SIM's operator.
class internet : public SettingsPageWidget
{
    Q_OBJECT
public:
    explicit internet(QWidget* parent = nullptr, const QString& profileFile = QStringLiteral("Profile.ini"));

    // Shows the profile choice of the record (automatic or by hand) and the profile a dial uses.
    void load(AppSettings& settings) override;
    // Lists the profiles of Profile.ini again; the one a dial uses (the default, else the first) is chosen
    // and fills the fields.
    void fillProfileList();
    // Whether an APN lookup is under way on the card thread.
    bool isLookingUp() const { return m_lookingUp; }

public slots:
    void on_autoProRAD_clicked();
    void on_handRAD_clicked();
    void on_addBtn_clicked();
    void on_staticRAD_clicked();
    void on_dynRAD_clicked();
    void on_redoBtn_clicked();
    void on_saveBtn_clicked();
    void on_proList_activated(const QString& text);
    void on_editBtn_clicked();
    void on_deleteBtn_clicked();
    void on_defaultBtn_clicked();
    // Looks the APN up for the SIM in the card (on the card thread).
    void on_apnLookupBtn_clicked();

signals:
    void lookupFinished();

protected:
    void retranslate() override;

private:
    void setAll(bool on);
    void browseState();
    void editState();
    void showProfile(const ConnectionProfile& profile);
    void showChosenProfile();
    void setLoginFieldsForApn();
    void saveChoice();
    bool choiceChanged() const;
    void offerSaveOfChoice();
    QString chosenName() const;
    void lookupDone(int result, const QString& network, const QList<ApnEntry>& apns, const QString& dbError);
    void applyApn(int index);
    void warn(const QString& text);

    QString m_file;
    AppSettings* m_settings = nullptr;
    bool m_editing = false;
    bool m_choiceTouched = false; // the user changed the profile choice since it was shown or kept
    QString m_editedName;         // the group an edit replaces once saved
    bool m_lookingUp = false;
    QList<ApnEntry> m_found;

    QCheckBox* m_autoCon;
    QRadioButton* m_autoPro;
    QRadioButton* m_handPro;
    QComboBox* m_proList;
    QGroupBox* m_nameGB;
    QLineEdit* m_proName;
    QGroupBox* m_apnGB;
    QRadioButton* m_dyn;
    QRadioButton* m_static;
    QLineEdit* m_apn;
    QComboBox* m_apnChoice;
    QPushButton* m_lookup;
    QLabel* m_lookupNote;
    QGroupBox* m_authGB;
    QLabel* m_userLab;
    QLabel* m_passLab;
    QLineEdit* m_user;
    QLineEdit* m_pass;
    QLabel* m_authLab;
    QComboBox* m_auth;
    QLabel* m_ipLab;
    QComboBox* m_ip;
    QPushButton* m_add;
    QPushButton* m_delete;
    QPushButton* m_edit;
    QPushButton* m_save;
    QPushButton* m_redo;
    QPushButton* m_default;
    QPushButton* m_advn;
    QPushButton* m_import;
    QPushButton* m_export;
};
