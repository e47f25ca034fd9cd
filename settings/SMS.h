#pragma once

#include "SettingsPageWidget.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// Short-message options: the service centre and the validity period (what the card and the card library
// know, read when the page opens and written back on save), status reports, where received messages are
// kept and how a new one is announced.
class SMS : public SettingsPageWidget
{
    Q_OBJECT
public:
    explicit SMS(QWidget* parent = nullptr);

    void load(AppSettings& settings) override;
    bool isBusy() const { return m_busy; }

    // The relative validity period (3GPP TS 23.040 TP-VP) of a list index, and the index of a value: 1 to 5
    // the first item, 6 to 143 the second, 144 to 167 the third, 168 and above the fourth; -1 for none.
    static int validityOfIndex(int index);
    static int indexOfValidity(int value);
    // A service centre number: an optional "+" and 3 to 20 digits.
    static bool isServiceCentre(const QString& text);

public slots:
    void on_saveBtn_clicked();

signals:
    void cardDone();

protected:
    void retranslate() override;

private:
    void cardRead(int result, const QString& centre, int validity);
    void saved(int reportResult, int cardResult);

    AppSettings* m_settings = nullptr;
    bool m_busy = false;
    QString m_cardCentre; // the service centre the card holds, as last read

    QLabel* m_serLab;
    QLineEdit* m_server;
    QLabel* m_timeLab;
    QComboBox* m_time;
    QCheckBox* m_report;
    QGroupBox* m_saveGB;
    QRadioButton* m_local;
    QRadioButton* m_sim;
    QGroupBox* m_newGB;
    QCheckBox* m_sound;
    QCheckBox* m_media;
    QLabel* m_note;
    QPushButton* m_save;
};
