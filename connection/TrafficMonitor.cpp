#include "TrafficMonitor.h"

#include "AppSettings.h"
#include "Card.h"
#include "CardThread.h"
#include "ConnectionFlag.h"
#include "DevResultText.h"
#include "LangTable.h"
#include "LimitSettings.h"
#include "LinkCounters.h"
#include "Log.h"
#include "MessageBox.h"
#include "ProcessState.h"
#include "TrafficUnits.h"
#include "trafficmeter.h"

#include <QTimer>
#include <QTimerEvent>

#include <memory>

namespace {

const QString kTotalsFile = QStringLiteral("timeFlow.dat");

} // namespace

TrafficMonitor::TrafficMonitor(TrafficSources sources, QObject* parent) : QObject(parent), m_sources(std::move(sources))
{
    setObjectName(QStringLiteral("trafficMonitor"));
    m_started.start();
    if (!m_sources.elapsedMs)
        m_sources.elapsedMs = [this] { return m_started.elapsed(); };
    if (!m_sources.now)
        m_sources.now = [] { return QDateTime::currentDateTime(); };
    // The interface the card's road names (NetworkManager's wwan0 or ppp0), else the dial-up interface pppd made.
    const auto link = std::make_shared<LinkCounters>();
    if (!m_sources.inCounter)
        m_sources.inCounter = [link] {
            const QString name = Card::instance().linkInterface();
            return name.isEmpty() ? GetTotleInFlow() : link->received(name);
        };
    if (!m_sources.outCounter)
        m_sources.outCounter = [link] {
            const QString name = Card::instance().linkInterface();
            return name.isEmpty() ? GetTotleOutFlow() : link->sent(name);
        };
    if (!m_sources.linkUp)
        m_sources.linkUp = [] { return connectionFlag().load(); };

    if (m_totals.load(kTotalsFile) == TrafficTotals::LoadResult::Damaged)
        writeLog(QStringLiteral("timeFlow.dat is damaged: its readable part is kept, the file is set aside as "
                                "timeFlow.dat.damaged at the next save"));
    measureLimits();
    // Once the owner has connected to the warnings: a month already over its limit at start is said too.
    QTimer::singleShot(0, this, &TrafficMonitor::checkLimits);
    m_timerId = startTimer(TickMs);
}

TrafficMonitor::~TrafficMonitor()
{
    saveTotals();
}

QDate TrafficMonitor::today() const
{
    return m_sources.now().date();
}

TrafficAccount::Uncredited TrafficMonitor::uncredited() const
{
    return m_account.uncredited(today());
}

void TrafficMonitor::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timerId) {
        QObject::timerEvent(event);
        return;
    }
    tick();
}

void TrafficMonitor::tick()
{
    const qint64 elapsed = m_sources.elapsedMs();
    const bool linkUp = m_sources.linkUp();
    const TrafficFigures f =
        m_account.tick(elapsed, m_sources.now(), m_sources.inCounter(), m_sources.outCounter(), linkUp);
    const SpeedSample sample{int(f.downSpeed), int(f.upSpeed)};
    m_samples.push_back(sample);
    if (m_samples.size() > std::size_t(KeptSamples))
        m_samples.pop_front();
    emit sampleAdded(sample);
    emit figuresChanged(f, m_sources.linkUp());
    // The day, month and year figures follow the traffic as the run's own do.
    m_account.credit(m_totals);
    checkLimits();
    if (++m_ticksSinceSave >= SaveEveryTicks)
        saveTotals();
}

bool TrafficMonitor::saveTotals()
{
    m_ticksSinceSave = 0;
    m_account.credit(m_totals);
    if (!savingEnabled())
        return false; // the data folder cannot be written; the user was told at start
    QString error;
    if (m_totals.save(kTotalsFile, &error)) {
        m_saveFailureSaid = false;
        return true;
    }
    // Said once per spell of failures (a full disk fails every save until space is made), and the old file
    // stays whole: the totals are kept in memory and go out with the next save that works.
    if (!m_saveFailureSaid)
        writeLog(LogLevel::Error, QStringLiteral("cannot save timeFlow.dat, the old file kept: ") + error);
    m_saveFailureSaid = true;
    return false;
}

LimitPlan TrafficMonitor::measureLimits()
{
    const AppSettings* settings = appSettings();
    if (!settings)
        return {};
    const QDate day = today();
    const LimitPlan plan = limitPlanOf(*settings);
    const TrafficAccount::Uncredited open = m_account.uncredited(day);
    m_limitUsage = UsageLimits::usageOf(m_totals, day, plan.startDay, {open.downBytes, open.upBytes, open.ms / 1000});
    m_dataState = UsageLimits::data(plan, m_limitUsage);
    m_timeState = UsageLimits::time(plan, m_limitUsage);
    return plan;
}

void TrafficMonitor::checkLimits()
{
    const LimitPlan plan = measureLimits();
    emit updated();
    AppSettings* settings = appSettings();
    if (!settings)
        return;
    const QDate day = today();
    LimitMarks marks = limitMarksOf(*settings);
    const QList<LimitEvent> events = UsageLimits::check(plan, m_limitUsage, day, marks);
    if (events.isEmpty())
        return;
    // What is said is remembered first: a restart while a question is open does not say it again.
    storeLimitMarks(marks, *settings);
    emit settingsChanged();
    for (LimitEvent event : events) {
        const bool data = event == LimitEvent::DataWarning || event == LimitEvent::DataReached;
        const bool reached = event == LimitEvent::DataReached || event == LimitEvent::TimeReached;
        const QString text = limitEventText(event, plan, data ? m_dataState : m_timeState);
        writeLog(QStringLiteral("usage limit: %1 %2 for the month from %3")
                     .arg(QLatin1String(data ? "data" : "time"), QLatin1String(reached ? "reached" : "warned"),
                          UsageLimits::periodStart(day, plan.startDay).toString(Qt::ISODate)));
        // The hang-up question says the limit itself: the user hears of it once, not in a warning as well.
        if (!reached || !offerHangUp(text))
            emit limitWarning(text);
    }
}

QStringList TrafficMonitor::limitLines() const
{
    QStringList lines;
    if (m_dataState.set)
        lines << allowanceBarText(m_dataState) + u' ' + allowanceCaption(LimitEvent::DataReached, m_dataState);
    if (m_timeState.set)
        lines << allowanceBarText(m_timeState) + u' ' + allowanceCaption(LimitEvent::TimeReached, m_timeState);
    return lines;
}

// The hang-up is offered, never done unasked: only when the user chose so, only while a link stands, and
// only once (the limit is reached once per accounting month). False when it was not offered.
bool TrafficMonitor::offerHangUp(const QString& text)
{
    const AppSettings* settings = appSettings();
    if (!settings || !settings->HangUpAtLimit || !m_sources.linkUp())
        return false;
    const auto answer =
        MessageBox::information(m_dialogParent, langText(Lang::LimitTitle),
                                text + u'\n' + langText(Lang::LimitAskHangUp), QMessageBox::Yes | QMessageBox::No);
    if (answer == QMessageBox::Yes)
        hangUpForLimit();
    return true;
}

void TrafficMonitor::hangUpForLimit()
{
    writeLog(QStringLiteral("hanging up at the usage limit"));
    CardThread::instance().run(
        this, [] { return Card::instance().hangUp(); },
        [this](int result) {
            if (result == DEV_OK) {
                connectionFlag() = false;
                return;
            }
            writeLog(QStringLiteral("hang-up at the usage limit failed: ") + devResultText(result, LangEnglish));
            MessageBox::information(m_dialogParent, langText(Lang::LimitTitle),
                                    langText(Lang::LimitHangUpFailed).arg(devResultText(result, currentLangId())));
        });
}
