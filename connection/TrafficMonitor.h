#pragma once

#include "TrafficAccount.h"
#include "TrafficTotals.h"
#include "UsageLimits.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include <deque>
#include <functional>

class QWidget;

// Where the traffic accounting reads time and traffic from; tests replace every part.
struct TrafficSources {
    std::function<qint64()> elapsedMs; // since the program started
    std::function<QDateTime()> now;    // wall clock, for the month and year the traffic belongs to
    std::function<int()> inCounter;    // the link's byte counters (its interface's, or trafficmeter's dial-up one)
    std::function<int()> outCounter;
    std::function<bool()> linkUp; // whether the data link stands (the connection flag)
};

// One point of the speed curve, in bytes per millisecond.
struct SpeedSample {
    int down = 0;
    int up = 0;
};

// The traffic accounting of the whole run, with or without the statistics window: every 3 s it reads the
// link's counters, keeps the run's figures and the speed curve's recent samples, credits the totals of
// timeFlow.dat (saved now and then and at the end), and checks the monthly allowances, warning of each once
// per accounting month and, when the user chose so, offering to hang up at a limit. The window shows what
// this keeps; the tray's tooltip is fed from here.
class TrafficMonitor : public QObject
{
    Q_OBJECT
public:
    // `sources` empty parts take the real clock and counters.
    explicit TrafficMonitor(TrafficSources sources = {}, QObject* parent = nullptr);
    ~TrafficMonitor() override;

    static constexpr int TickMs = 3000;
    // Totals are written this often (and at exit), so a crash loses at most this much.
    static constexpr int SaveEveryTicks = 100;
    // The samples kept for the curve: more than the widest curve shows (6 pixels a sample on an 8K screen),
    // so a window opened late, even maximised, shows the traffic since the start as far as it reaches back.
    static constexpr int KeptSamples = 1280;

    const TrafficTotals& totals() const { return m_totals; }
    const TrafficFigures& figures() const { return m_account.figures(); }
    const std::deque<SpeedSample>& samples() const { return m_samples; }
    // The day it is, by the accounting's clock.
    QDate today() const;
    // What was gained today and not yet credited to the totals.
    TrafficAccount::Uncredited uncredited() const;
    const AllowanceState& dataState() const { return m_dataState; }
    const AllowanceState& timeState() const { return m_timeState; }
    const LimitUsage& limitUsage() const { return m_limitUsage; }
    // What is left of each allowance that is set, as the tray's tooltip shows it: a bar of text and its caption.
    QStringList limitLines() const;
    // Where the hang-up question and its failure are shown (the main window); none: a box of its own.
    void setDialogParent(QWidget* parent) { m_dialogParent = parent; }

public slots:
    // One reading of time and counters; the 3000 ms timer calls it.
    void tick();
    // Credits what was gained and writes timeFlow.dat; false when the file could not be written.
    bool saveTotals();
    // Moves what was gained into the totals, without writing them.
    void credit() { m_account.credit(m_totals); }
    // The allowances against this accounting month: their state, the warnings and the hang-up question.
    void checkLimits();

signals:
    // Each tick's figures, for the tray's tooltip.
    void figuresChanged(const TrafficFigures& figures, bool linkUp);
    // A tick's sample for the speed curve.
    void sampleAdded(const SpeedSample& sample);
    // The figures, the totals or the allowances' state changed: whatever shows them wants updating.
    void updated();
    // A warning of an allowance (its share or its limit), said once per accounting month. A limit that asks
    // whether to hang up is said by that question instead.
    void limitWarning(const QString& text);
    // The settings record changed here (what was warned of) and wants saving.
    void settingsChanged();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    // The allowances' state against this accounting month, without saying anything.
    LimitPlan measureLimits();
    bool offerHangUp(const QString& text);
    void hangUpForLimit();

    TrafficSources m_sources;
    QElapsedTimer m_started;
    TrafficAccount m_account;
    TrafficTotals m_totals;
    std::deque<SpeedSample> m_samples;
    int m_timerId = 0;
    int m_ticksSinceSave = 0;
    bool m_saveFailureSaid = false;
    LimitUsage m_limitUsage;
    AllowanceState m_dataState;
    AllowanceState m_timeState;
    QPointer<QWidget> m_dialogParent;
};
