#pragma once

#include <QWidget>

struct AppSettings;
class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;

// The statistics window's settings of the monthly data and time allowances. Every change goes into the
// settings record at once and is announced, so the owner saves it and the bars follow.
class LimitsPanel : public QWidget
{
    Q_OBJECT
public:
    explicit LimitsPanel(QWidget* parent = nullptr);

    // Shows the values of `settings` and writes changes into it; null shows the defaults and keeps nothing.
    void setSettings(AppSettings* settings);

signals:
    void changed();

protected:
    void changeEvent(QEvent* event) override;

private:
    void buildForm();
    void setTexts();
    void showValues();
    void store();

    AppSettings* m_settings = nullptr;
    bool m_showing = false;
    QLabel* m_dataCaption = nullptr;
    QLabel* m_countedCaption = nullptr;
    QLabel* m_timeCaption = nullptr;
    QLabel* m_startCaption = nullptr;
    QLabel* m_warnCaption = nullptr;
    QSpinBox* m_dataAmount = nullptr;
    QComboBox* m_dataUnit = nullptr;
    QComboBox* m_counted = nullptr;
    QSpinBox* m_hours = nullptr;
    QSpinBox* m_startDay = nullptr;
    QSpinBox* m_warnPercent = nullptr;
    QCheckBox* m_hangUp = nullptr;
};
