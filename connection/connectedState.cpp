/*
 * Shows a TrafficMonitor's figures in a framed window, with tabs for the speed curve, the usage
 * history and the limits panel beside a fixed-width side panel. The side panel shows the run's
 * speeds, traffic and time, the totals of a chosen day, month or year, and bars for the
 * allowances. The constructor builds the form, replays the samples the monitor already holds into
 * the curve and then follows the monitor's signals. Each update refreshes the run labels, the
 * period, the usage page while it is visible and the limit bars. The period and usage figures add
 * the monitor's still-uncredited amounts to the credited totals.
 */
#include "connectedState.h"

#include "AppSettings.h"
#include "LangTable.h"
#include "LimitSettings.h"
#include "LimitsPanel.h"
#include "UsageView.h"
#include "drawCurve.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <tuple>

namespace {

// These are decimal megabytes, the same divisor TrafficAccount uses when it credits whole
// megabytes, so multiplying back restores the credited bytes.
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
    // The dynamic property is matched by the panel style sheet's QLabel[section="true"] rule,
    // which gives section titles their colour and weight.
    label->setProperty("section", true);
    return label;
}

} // namespace

connectedState::connectedState(TrafficMonitor* monitor, QWidget* parent)
    : FramedWindow(langText(Lang::SpeedFlow), QStringLiteral(":/images/level2_bg.BMP"), parent), m_monitor(monitor)
{
    setObjectName(QStringLiteral("connectedState"));
    buildForm();
    // setChecked does not emit clicked, so this only shows the default Day period and does not
    // call onRadioButtonClicked.
    m_rbday->setChecked(true);
    // The curve starts with what the monitor kept since the start, not from the moment the window opened.
    for (const SpeedSample& sample : m_monitor->samples())
        m_curve->addSample(sample.down, sample.up);
    // With the curve as context, the connection ends when the curve is destroyed.
    connect(m_monitor, &TrafficMonitor::sampleAdded, m_curve,
            [this](const SpeedSample& sample) { m_curve->addSample(sample.down, sample.up); });
    connect(m_monitor, &TrafficMonitor::updated, this, &connectedState::showFigures);
    // This fills the labels now instead of waiting for the monitor's next update.
    showFigures();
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
    // A change on the limits panel asks for the settings to be saved, then has the monitor check
    // its limits against the new allowances.
    connect(m_limitsPanel, &LimitsPanel::changed, this, [this] {
        emit settingsChanged();
        m_monitor->checkLimits();
    });
    // Switching to the usage tab refreshes it at once, because showUsage ignores updates while
    // another tab is showing.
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
    // The assignment inside the call keeps the pointer for later updates; the label starts at zero
    // speed until showFigures runs.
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
    // All three buttons share one slot, which tells them apart by sender.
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
    // The stretch row below the allowance bars keeps the panel's contents at the top.
    grid->setRowStretch(9, 1);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(21, 56, 17, 72);
    layout->setSpacing(12);
    layout->addWidget(m_tabs, 1);
    layout->addWidget(panel);
}

void connectedState::showFigures()
{
    const TrafficFigures& f = m_monitor->figures();
    // runMs is truncated to whole seconds for display.
    m_lbAllTime->setText(durationText(f.runMs / 1000));
    m_lbInTaitel->setText(megabytesText(f.runDownBytes));
    m_lbOutTaitel->setText(megabytesText(f.runUpBytes));
    m_lbInSpeed->setText(speedText(f.downSpeed));
    m_lbOutSpeed->setText(speedText(f.upSpeed));
    showPeriod();
    showUsage();
    showLimits();
}

void connectedState::closeEvent(QCloseEvent* event)
{
    // The monitor keeps counting after the window closes, so its totals are saved here.
    m_monitor->saveTotals();
    FramedWindow::closeEvent(event);
}

// The tab bar is not among the texts a language change sets again on its own.
void connectedState::changeEvent(QEvent* event)
{
    // m_tabs is null until buildForm has run, so a language change arriving earlier skips the tab
    // texts.
    if (event->type() == QEvent::LanguageChange && m_tabs) {
        m_tabs->setTabText(m_tabs->indexOf(m_curve), langText(Lang::SpeedCurveTab));
        m_tabs->setTabText(m_tabs->indexOf(m_usage), langText(Lang::UsageTab));
        m_tabs->setTabText(m_tabs->indexOf(m_limitsPanel), langText(Lang::LimitsTab));
        // The allowance captions come from the language table as well, so they are rebuilt here
        // too.
        showLimits();
    }
    FramedWindow::changeEvent(event);
}

void connectedState::showUsage()
{
    // A hidden usage page is not redrawn on every update.
    if (m_tabs->currentWidget() != m_usage)
        return;
    const TrafficAccount::Uncredited open = m_monitor->uncredited();
    // The still-uncredited bytes become today's extra bar on the usage chart.
    m_usage->showTotals(m_monitor->totals(), m_monitor->today(), {open.downBytes, open.upBytes});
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
    // The monitor is asked to credit before the chosen period's totals are read and shown.
    m_monitor->credit();
    showPeriod();
}

void connectedState::showPeriod()
{
    const QDate today = m_monitor->today();
    const TrafficTotals& totals = m_monitor->totals();
    // The triple stays zero if m_period matches no case.
    TrafficTriple triple;
    switch (m_period) {
    case Period::Day:
        triple = totals.dayOf(today);
        break;
    case Period::Month:
        triple = totals.monthOf(today);
        break;
    case Period::Year:
        triple = totals.yearOf(today);
        break;
    }
    // Whatever is still counting was gained today, which every period holds.
    const TrafficAccount::Uncredited open = m_monitor->uncredited();
    // Credited seconds plus the open milliseconds in whole seconds: 3600 s and 2500 ms show as
    // 3602 s.
    m_lbTetailTime->setText(durationText(triple.seconds + open.ms / 1000));
    // Whole credited megabytes are turned back into bytes before the open bytes are added: 5 MB
    // plus 250000 bytes gives 5250000 bytes.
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
    // Pointers to the member pointers let one loop create and store both label-and-bar pairs.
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

void connectedState::showLimits()
{
    // Each row pairs an allowance's state with the label and bar that show it.
    const std::tuple<LimitEvent, const AllowanceState&, QLabel*, QProgressBar*> rows[] = {
        {LimitEvent::DataReached, m_monitor->dataState(), m_dataLeft, m_dataBar},
        {LimitEvent::TimeReached, m_monitor->timeState(), m_timeLeft, m_timeBar}};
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
