#include "connectedState.h"

#include "AppSettings.h"
#include "Card.h"
#include "CardThread.h"
#include "ConnectionFlag.h"
#include "DevResultText.h"
#include "LangTable.h"
#include "LimitSettings.h"
#include "LimitsPanel.h"
#include "LinkCounters.h"
#include "Log.h"
#include "MessageBox.h"
#include "ProcessState.h"
#include "UsageView.h"
#include "drawCurve.h"
#include "trafficmeter.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <QTabWidget>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <tuple>

namespace {

const QString kTotalsFile = QStringLiteral("timeFlow.dat");
constexpr qint64 kBytesPerMB = 1000000;

QLabel* caption(QWidget* parent, const char* name, Lang entry)
{
    auto* label = new QLabel(langText(entry), parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

QLabel* value(QWidget* parent, const char* name, const QString& text = {})
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QLabel* sectionTitle(QWidget* parent, const char* name, Lang entry)
{
    QLabel* label = caption(parent, name, entry);
    label->setProperty("section", true);
    return label;
}

} // namespace

connectedState::connectedState(QWidget* parent) : connectedState(TrafficSources{}, parent) {}

connectedState::connectedState(TrafficSources sources, QWidget* parent)
    : FramedWindow(langText(Lang::SpeedFlow), QStringLiteral(":/images/level2_bg.BMP"), parent),
      m_sources(std::move(sources))
{
    setObjectName(QStringLiteral("connectedState"));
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

    buildForm();
    if (m_totals.load(kTotalsFile) == TrafficTotals::LoadResult::Damaged)
        writeLog(QStringLiteral("timeFlow.dat is damaged: its readable part is kept, the file is set aside as "
                                "timeFlow.dat.damaged at the next save"));
    m_rbday->setChecked(true);
    showPeriod();
    // Once the owner has connected to the warnings: a month already over its limit at start is said too.
    QTimer::singleShot(0, this, &connectedState::checkLimits);
    m_timerId = startTimer(TickMs);
}

connectedState::~connectedState()
{
    saveTotals();
}

void connectedState::buildForm()
{
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("statTabs"));
    m_tabs->setDocumentMode(true);
    m_curve = new drawCurve(m_tabs);
    m_curve->setObjectName(QStringLiteral("curve"));
    m_tabs->addTab(m_curve, langText(Lang::SpeedCurveTab));
    m_usage = new UsageView(m_tabs);
    m_usage->setObjectName(QStringLiteral("usageView"));
    m_tabs->addTab(m_usage, langText(Lang::UsageTab));
    m_limitsPanel = new LimitsPanel(m_tabs);
    m_limitsPanel->setObjectName(QStringLiteral("limitsPanel"));
    m_limitsPanel->setSettings(appSettings());
    m_tabs->addTab(m_limitsPanel, langText(Lang::LimitsTab));
    connect(m_limitsPanel, &LimitsPanel::changed, this, [this] {
        emit settingsChanged();
        checkLimits();
    });
    connect(m_tabs, &QTabWidget::currentChanged, this, &connectedState::showUsage);
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("panel"));
    panel->setFixedWidth(240);
    panel->setStyleSheet(QStringLiteral(
        "#panel{background:#F2F5FB;border-radius:8px}"
        "QLabel{color:#1B2A41;font-size:13px}"
        "QLabel[section=\"true\"]{color:#0B5CAD;font-weight:bold;font-size:14px}"
        "QGroupBox{color:#0B5CAD;font-weight:bold;border:1px solid #C9D6EA;border-radius:6px;margin-top:10px;"
        "padding-top:6px}"
        "QGroupBox::title{subcontrol-origin:margin;left:8px}"
        "QRadioButton{color:#1B2A41;font-size:13px}"
        "QProgressBar{border:1px solid #C9D6EA;border-radius:4px;background:#FFFFFF;max-height:10px}"
        "QProgressBar::chunk{background:#0B5CAD;border-radius:3px}"));

    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(14, 12, 14, 12);
    grid->setVerticalSpacing(6);
    grid->addWidget(sectionTitle(panel, "speedTitle", Lang::Speed), 0, 0, 1, 2);
    grid->addWidget(caption(panel, "down", Lang::Down), 1, 0);
    grid->addWidget(m_lbInSpeed = value(panel, "lbInSpeed", speedText(0)), 1, 1);
    grid->addWidget(caption(panel, "up", Lang::Up), 2, 0);
    grid->addWidget(m_lbOutSpeed = value(panel, "lbOutSpeed", speedText(0)), 2, 1);
    grid->addWidget(sectionTitle(panel, "flowTitle", Lang::Flow), 3, 0, 1, 2);
    grid->addWidget(caption(panel, "downLab", Lang::Down), 4, 0);
    grid->addWidget(m_lbInTaitel = value(panel, "lbInTaitel", megabytesText(0)), 4, 1);
    grid->addWidget(caption(panel, "upLab", Lang::Up), 5, 0);
    grid->addWidget(m_lbOutTaitel = value(panel, "lbOutTaitel", megabytesText(0)), 5, 1);
    grid->addWidget(caption(panel, "time", Lang::ConnectTime), 6, 0);
    grid->addWidget(m_lbAllTime = value(panel, "lbAllTime", QStringLiteral("00:00:00")), 6, 1);

    auto* group = new QGroupBox(langText(Lang::Calculation), panel);
    group->setObjectName(QStringLiteral("statGroup"));
    auto* groupGrid = new QGridLayout(group);
    auto* views = new QHBoxLayout;
    m_rbday = new QRadioButton(langText(Lang::Day2), group);
    m_rbMouth = new QRadioButton(langText(Lang::Month), group);
    m_rbYear = new QRadioButton(langText(Lang::Year), group);
    for (auto [button, name] : {std::pair{m_rbday, "rbday"}, {m_rbMouth, "rbMouth"}, {m_rbYear, "rbYear"}}) {
        button->setObjectName(QLatin1String(name));
        views->addWidget(button);
        connect(button, &QRadioButton::clicked, this, &connectedState::onRadioButtonClicked);
    }
    groupGrid->addLayout(views, 0, 0, 1, 2);
    groupGrid->addWidget(caption(group, "timeLab", Lang::Time), 1, 0);
    groupGrid->addWidget(m_lbTetailTime = value(group, "lbTetailTime"), 1, 1);
    groupGrid->addWidget(caption(group, "downSpeed", Lang::Down), 2, 0);
    groupGrid->addWidget(m_lbInTaitelFlow = value(group, "lbInTaitelFlow"), 2, 1);
    groupGrid->addWidget(caption(group, "upSpeed", Lang::Up), 3, 0);
    groupGrid->addWidget(m_lbOutTaitelFlow = value(group, "lbOutTaitelFlow"), 3, 1);
    grid->addWidget(group, 7, 0, 1, 2);
    grid->addWidget(buildLimitBars(panel), 8, 0, 1, 2);
    grid->setRowStretch(9, 1);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(21, 56, 17, 72);
    layout->setSpacing(12);
    layout->addWidget(m_tabs, 1);
    layout->addWidget(panel);
}

void connectedState::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timerId) {
        FramedWindow::timerEvent(event);
        return;
    }
    tick();
}

void connectedState::tick()
{
    const qint64 elapsed = m_sources.elapsedMs();
    const TrafficFigures f =
        m_account.tick(elapsed, m_sources.now(), m_sources.inCounter(), m_sources.outCounter(), m_sources.linkUp());
    m_lbAllTime->setText(durationText(f.runMs / 1000));
    m_lbInTaitel->setText(megabytesText(f.runDownBytes));
    m_lbOutTaitel->setText(megabytesText(f.runUpBytes));
    m_lbInSpeed->setText(speedText(f.downSpeed));
    m_lbOutSpeed->setText(speedText(f.upSpeed));
    m_curve->addSample(int(f.downSpeed), int(f.upSpeed));
    emit figuresChanged(f, m_sources.linkUp());
    // The day, month and year figures follow the traffic as the run's own do.
    m_account.credit(m_totals);
    showPeriod();
    showUsage();
    checkLimits();
    if (++m_ticksSinceSave >= SaveEveryTicks)
        saveTotals();
}

bool connectedState::saveTotals()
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

void connectedState::closeEvent(QCloseEvent* event)
{
    saveTotals();
    FramedWindow::closeEvent(event);
}

// The tab bar is not among the texts a language change sets again on its own.
void connectedState::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange && m_tabs) {
        m_tabs->setTabText(m_tabs->indexOf(m_curve), langText(Lang::SpeedCurveTab));
        m_tabs->setTabText(m_tabs->indexOf(m_usage), langText(Lang::UsageTab));
        m_tabs->setTabText(m_tabs->indexOf(m_limitsPanel), langText(Lang::LimitsTab));
        if (const AppSettings* settings = appSettings())
            showLimits(limitPlanOf(*settings), m_limitUsage);
    }
    FramedWindow::changeEvent(event);
}

void connectedState::showUsage()
{
    if (m_tabs->currentWidget() != m_usage)
        return;
    const QDate today = m_sources.now().date();
    const TrafficAccount::Uncredited open = m_account.uncredited(today);
    m_usage->showTotals(m_totals, today, {open.downBytes, open.upBytes});
}

void connectedState::onRadioButtonClicked()
{
    const QObject* from = sender();
    if (from == m_rbday)
        m_period = Period::Day;
    else if (from == m_rbMouth)
        m_period = Period::Month;
    else if (from == m_rbYear)
        m_period = Period::Year;
    m_account.credit(m_totals);
    showPeriod();
}

void connectedState::showPeriod()
{
    const QDate today = m_sources.now().date();
    TrafficTriple triple;
    switch (m_period) {
    case Period::Day:
        triple = m_totals.dayOf(today);
        break;
    case Period::Month:
        triple = m_totals.monthOf(today);
        break;
    case Period::Year:
        triple = m_totals.yearOf(today);
        break;
    }
    // Whatever is still counting was gained today, which every period holds.
    const TrafficAccount::Uncredited open = m_account.uncredited(today);
    m_lbTetailTime->setText(durationText(triple.seconds + open.ms / 1000));
    m_lbInTaitelFlow->setText(megabytesText(qint64(triple.downMB) * kBytesPerMB + open.downBytes));
    m_lbOutTaitelFlow->setText(megabytesText(qint64(triple.upMB) * kBytesPerMB + open.upBytes));
}

// A caption and a bar per allowance; each shows only while its allowance is set.
QWidget* connectedState::buildLimitBars(QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("limitBars"));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 6, 0, 0);
    layout->setSpacing(3);
    for (auto [label, bar, name] : {std::tuple{&m_dataLeft, &m_dataBar, "data"}, {&m_timeLeft, &m_timeBar, "time"}}) {
        *label = new QLabel(box);
        (*label)->setObjectName(QLatin1String(name) + QStringLiteral("Left"));
        (*label)->setWordWrap(true);
        *bar = new QProgressBar(box);
        (*bar)->setObjectName(QLatin1String(name) + QStringLiteral("LimitBar"));
        (*bar)->setRange(0, 100);
        (*bar)->setTextVisible(false);
        layout->addWidget(*label);
        layout->addWidget(*bar);
        (*label)->hide();
        (*bar)->hide();
    }
    return box;
}

void connectedState::checkLimits()
{
    AppSettings* settings = appSettings();
    if (!settings)
        return;
    const QDate today = m_sources.now().date();
    const LimitPlan plan = limitPlanOf(*settings);
    const TrafficAccount::Uncredited open = m_account.uncredited(today);
    const LimitUsage used =
        UsageLimits::usageOf(m_totals, today, plan.startDay, {open.downBytes, open.upBytes, open.ms / 1000});
    showLimits(plan, used);
    LimitMarks marks = limitMarksOf(*settings);
    const QList<LimitEvent> events = UsageLimits::check(plan, used, today, marks);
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
                          UsageLimits::periodStart(today, plan.startDay).toString(Qt::ISODate)));
        // The hang-up question says the limit itself: the user hears of it once, not in a warning as well.
        if (!reached || !offerHangUp(text))
            emit limitWarning(text);
    }
}

void connectedState::showLimits(const LimitPlan& plan, const LimitUsage& used)
{
    m_limitUsage = used;
    m_dataState = UsageLimits::data(plan, used);
    m_timeState = UsageLimits::time(plan, used);
    const std::tuple<LimitEvent, const AllowanceState&, QLabel*, QProgressBar*> rows[] = {
        {LimitEvent::DataReached, m_dataState, m_dataLeft, m_dataBar},
        {LimitEvent::TimeReached, m_timeState, m_timeLeft, m_timeBar}};
    for (const auto& [kind, state, label, bar] : rows) {
        label->setVisible(state.set);
        bar->setVisible(state.set);
        if (!state.set)
            continue;
        label->setText(allowanceCaption(kind, state));
        // The bar shows what is left, as the caption does.
        bar->setValue(100 - state.percentUsed());
    }
}

QStringList connectedState::limitLines() const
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
bool connectedState::offerHangUp(const QString& text)
{
    const AppSettings* settings = appSettings();
    if (!settings || !settings->HangUpAtLimit || !m_sources.linkUp())
        return false;
    const auto answer =
        MessageBox::information(this, langText(Lang::LimitTitle), text + u'\n' + langText(Lang::LimitAskHangUp),
                                QMessageBox::Yes | QMessageBox::No);
    if (answer == QMessageBox::Yes)
        hangUpForLimit();
    return true;
}

void connectedState::hangUpForLimit()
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
            MessageBox::information(this, langText(Lang::LimitTitle),
                                    langText(Lang::LimitHangUpFailed).arg(devResultText(result, currentLangId())));
        });
}
