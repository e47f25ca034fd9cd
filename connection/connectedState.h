#pragma once

#include "FramedWindow.h"
#include "TrafficAccount.h"
#include "TrafficTotals.h"
#include "TrafficUnits.h"
#include "UsageLimits.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <functional>

class LimitsPanel;
class QLabel;
class QProgressBar;
class QRadioButton;
class QTabWidget;
class UsageView;
class drawCurve;

// Where the statistics read time and traffic from; tests replace every part.
struct TrafficSources {
    std::function<qint64()> elapsedMs; // since the program started
    std::function<QDateTime()> now;    // wall clock, for the month and year the traffic belongs to
    std::function<int()> inCounter;    // the link's byte counters (its interface's, or trafficmeter's dial-up one)
    std::function<int()> outCounter;
    std::function<bool()> linkUp; // whether the data link stands (the connection flag)
};

// The connection statistics: speed, traffic and connected time of the current run (from the last dial),
// the speed curve or the usage history chart, and the totals of today, this month and this year, kept in
// timeFlow.dat. The monthly data and time allowances of the settings record are shown as bars of what is
// left and warned of once per accounting month; at a limit, when the user chose so, a hang-up is offered.
class connectedState : public FramedWindow
{
    Q_OBJECT
public:
    explicit connectedState(QWidget* parent = nullptr);
    // `sources` empty parts take the real clock and counters.
    connectedState(TrafficSources sources, QWidget* parent);
    ~connectedState() override;

    static constexpr int TickMs = 3000;
    // Totals are written this often (and at exit), so a crash loses at most this much.
    static constexpr int SaveEveryTicks = 100;

    const TrafficTotals& totals() const { return m_totals; }
    drawCurve* curve() const { return m_curve; }
    UsageView* usageView() const { return m_usage; }
    LimitsPanel* limitsPanel() const { return m_limitsPanel; }
    // What is left of each allowance that is set, as the tray's tooltip shows it: a bar of text and its caption.
    QStringList limitLines() const;

public slots:
    void onRadioButtonClicked();
    // One reading of time and counters; the 3000 ms timer calls it.
    void tick();
    // Credits what was gained and writes timeFlow.dat; false when the file could not be written.
    bool saveTotals();

signals:
    // Each tick's figures, for the tray's tooltip.
    void figuresChanged(const TrafficFigures& figures, bool linkUp);
    // A warning of an allowance (its share or its limit), said once per accounting month. A limit that asks
    // whether to hang up is said by that question instead.
    void limitWarning(const QString& text);
    // The settings record changed here (the allowances, or what was warned of) and wants saving.
    void settingsChanged();

protected:
    void timerEvent(QTimerEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    enum class Period { Day, Month, Year };

    void buildForm();
    // The totals of the chosen period as they stand now: what was credited plus what is still counting.
    void showPeriod();
    // The usage history, while its page is shown, with the totals as they stand now.
    void showUsage();
    QWidget* buildLimitBars(QWidget* parent);
    // The allowances against this accounting month: bars, warnings, and the hang-up question.
    void checkLimits();
    void showLimits(const LimitPlan& plan, const LimitUsage& used);
    bool offerHangUp(const QString& text);
    void hangUpForLimit();

    TrafficSources m_sources;
    QElapsedTimer m_started;
    TrafficAccount m_account;
    TrafficTotals m_totals;
    int m_timerId = 0;
    int m_ticksSinceSave = 0;
    bool m_saveFailureSaid = false;
    Period m_period = Period::Day;
    drawCurve* m_curve = nullptr;
    QTabWidget* m_tabs = nullptr;
    UsageView* m_usage = nullptr;
    LimitsPanel* m_limitsPanel = nullptr;
    QLabel* m_dataLeft = nullptr;
    QProgressBar* m_dataBar = nullptr;
    QLabel* m_timeLeft = nullptr;
    QProgressBar* m_timeBar = nullptr;
    LimitUsage m_limitUsage;
    AllowanceState m_dataState;
    AllowanceState m_timeState;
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
