#pragma once

#include "SettingsPageWidget.h"

#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The SIM's PIN operations: check, PIN request on and off, change, unblock with the PUK. The attempts left
// and whether the PIN lock is on are read when the page opens and after every operation; a code is sent once
// per press, never again by itself, never written to the log or to disk, and its fields are emptied once the
// operation ran. A new PIN is typed twice.
class PIN : public SettingsPageWidget
{
    Q_OBJECT
public:
    explicit PIN(QWidget* parent = nullptr);

    void setSettings(AppSettings* settings) { m_settings = settings; }
    void load(AppSettings& settings) override;
    // Whether a card operation of the page is under way.
    bool isBusy() const { return m_busy; }
    int pinAttempts() const { return m_pinLeft; }
    int pukAttempts() const { return m_pukLeft; }
    // The PIN state last read: 1 request off, 2 request on, 3 PUK required, 0 unknown.
    int pinState() const { return m_state; }

public slots:
    void on_useBtn_clicked();
    void on_PINcheckRad_clicked();
    void on_PINenableRad_clicked();
    void on_PINdisableRad_clicked();
    void on_PINmodifyRad_clicked();
    void on_PINpukRad_clicked();
    // Reads the attempts left and the PIN state on the card thread.
    void refresh();

signals:
    // A refresh or an operation finished (tests wait for it).
    void cardDone();

protected:
    void retranslate() override;

private:
    struct Status {
        int pin = -1;
        int puk = -1;
        int state = 0;
        int result = 0;
    };
    int selectedCode() const;
    void applyFields();
    void showStatus(const Status& status);
    void clearCodes();
    bool confirmLastAttempt(bool usesPuk);
    void run(int code, const std::function<int(class Card&)>& command, const QString& title);

    AppSettings* m_settings = nullptr;
    bool m_busy = false;
    int m_pinLeft = -1;
    int m_pukLeft = -1;
    int m_state = 0;

    QGroupBox* m_sel;
    QRadioButton* m_radios[5];
    QLabel* m_pinLab;
    QLabel* m_pukLab;
    QLabel* m_newLab;
    QLabel* m_confirmLab;
    QLabel* m_lock;
    QLabel* m_pinTime;
    QLabel* m_pukTime;
    QLabel* m_note;
    QLineEdit* m_pin;
    QLineEdit* m_puk;
    QLineEdit* m_newPin;
    QLineEdit* m_confirm;
    QPushButton* m_use;
};

// Whether a text is a PIN (4 to 8 digits) or a PUK (8 digits), as 3GPP TS 31.101 sets them.
bool isPinText(const QString& text);
bool isPukText(const QString& text);
