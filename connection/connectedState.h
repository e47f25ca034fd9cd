#pragma once

#include "FramedWindow.h"
#include "TrafficMonitor.h"
#include "TrafficUnits.h"

class LimitsPanel;
class QLabel;
class QProgressBar;
class QRadioButton;
class QTabWidget;
class UsageView;
class drawCurve;

// The connection statistics: speed, traffic and connected time of the current run (from the last dial),
// the speed curve or the usage history chart, and the totals of today, this month and this year, kept in
// timeFlow.dat. The monthly data and time allowances of the settings record are shown as bars of what is
// left, and set on a panel of their own. The figures are the traffic monitor's, which counts with or without
// this window: the window is built when the user first opens it.
class connectedState : public FramedWindow
{
    Q_OBJECT
public:
    // Shows what `monitor` counts; the monitor outlives the window.
    explicit connectedState(TrafficMonitor* monitor, QWidget* parent = nullptr);

    TrafficMonitor* monitor() const { return m_monitor; }
    drawCurve* curve() const { return m_curve; }
    UsageView* usageView() const { return m_usage; }
    LimitsPanel* limitsPanel() const { return m_limitsPanel; }

public slots:
    void onRadioButtonClicked();

signals:
    // The allowances were changed on the limits panel: the settings record wants saving.
    void settingsChanged();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    enum class Period { Day, Month, Year };

    void buildForm();
    // The monitor's figures of the run, the period and the allowances, as they stand now.
    void showFigures();
    // The totals of the chosen period as they stand now: what was credited plus what is still counting.
    void showPeriod();
    // The usage history, while its page is shown, with the totals as they stand now.
    void showUsage();
    QWidget* buildLimitBars(QWidget* parent);
    // The bars and captions of what is left of each allowance that is set.
    void showLimits();

    TrafficMonitor* m_monitor;
    Period m_period = Period::Day;
    drawCurve* m_curve = nullptr;
    QTabWidget* m_tabs = nullptr;
    UsageView* m_usage = nullptr;
    LimitsPanel* m_limitsPanel = nullptr;
    QLabel* m_dataLeft = nullptr;
    QProgressBar* m_dataBar = nullptr;
    QLabel* m_timeLeft = nullptr;
    QProgressBar* m_timeBar = nullptr;
    QLabel* m_lbInSpeed = nullptr;
    QLabel* m_lbOutSpeed = nullptr;
    QLabel* m_lbInTaitel = nullptr;
    QLabel* m_lbOutTaitel = nullptr;
    QLabel* m_lbAllTime = nullptr;
    QLabel* m_lbTetailTime = nullptr;
    QLabel* m_lbInTaitelFlow = nullptr;
    QLabel* m_lbOutTaitelFlow = nullptr;
    QRadioButton* m_rbday = nullptr;
    QRadioButton* m_rbMouth = nullptr;
    QRadioButton* m_rbYear = nullptr;
};
