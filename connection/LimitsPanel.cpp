/*
 * A form for the monthly data and time allowances that reads and writes one AppSettings record.
 * The constructor builds the widgets, captions them in the current language and shows values. With
 * no record yet, those are defaults. setSettings points the panel at a record and shows its
 * values. Every edit then runs store, which copies the whole form into the record, clears the
 * warning marks the edit makes stale and emits changed. m_showing is set while values are being
 * shown, so the signals those calls raise do not write back.
 */
#include "LimitsPanel.h"

#include "AppSettings.h"
#include "LangTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>

#include <utility>

namespace {

// Returns the widget it was given, so it can be created, named and stored in one expression.
template <typename W> W* named(W* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QSpinBox* spin(QWidget* parent, const char* name, int low, int high)
{
    // setRange also clamps the box's value into low..high.
    auto* box = named(new QSpinBox(parent), name);
    box->setRange(low, high);
    return box;
}

} // namespace

LimitsPanel::LimitsPanel(QWidget* parent) : QWidget(parent)
{
    // The widgets must exist before setTexts captions them; no record is set yet, so showValues
    // shows the defaults.
    buildForm();
    setTexts();
    showValues();
}

void LimitsPanel::buildForm()
{
    m_dataAmount = spin(this, "dataLimit", 0, 999999);
    m_dataUnit = named(new QComboBox(this), "dataUnit");
    // Unit symbols read the same in every language.
    m_dataUnit->addItems({QStringLiteral("MB"), QStringLiteral("GB")});
    m_counted = named(new QComboBox(this), "dataCounted");
    // Three empty items hold the places that setTexts names, so a language change only renames
    // them.
    m_counted->addItems({QString(), QString(), QString()});
    m_hours = spin(this, "timeLimit", 0, 31 * 24);
    m_startDay = spin(this, "limitStartDay", 1, 28);
    m_warnPercent = spin(this, "warnPercent", 1, 99);
    m_warnPercent->setSuffix(QStringLiteral("%"));
    m_hangUp = named(new QCheckBox(this), "hangUpAtLimit");

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(16, 16, 16, 16);
    auto* amount = new QHBoxLayout;
    amount->addWidget(m_dataAmount, 1);
    amount->addWidget(m_dataUnit);
    int row = 0;
    // Captions go in rows 0 to 4 of column 0, in list order; the fields below use the same rows in
    // column 1.
    for (auto [caption, name] : {std::pair{&m_dataCaption, "dataLimitLab"},
                                 {&m_countedCaption, "countedLab"},
                                 {&m_timeCaption, "timeLimitLab"},
                                 {&m_startCaption, "startDayLab"},
                                 {&m_warnCaption, "warnPercentLab"}})
        grid->addWidget(*caption = named(new QLabel(this), name), row++, 0);
    grid->addLayout(amount, 0, 1);
    grid->addWidget(m_counted, 1, 1);
    grid->addWidget(m_hours, 2, 1);
    grid->addWidget(m_startDay, 3, 1);
    grid->addWidget(m_warnPercent, 4, 1);
    grid->addWidget(m_hangUp, 5, 0, 1, 2);
    grid->setRowStretch(6, 1);
    grid->setColumnStretch(2, 1);

    // These also fire for showValues' own setValue calls, which is why store checks m_showing.
    for (QSpinBox* box : {m_dataAmount, m_hours, m_startDay, m_warnPercent})
        connect(box, &QSpinBox::valueChanged, this, &LimitsPanel::store);
    for (QComboBox* box : {m_dataUnit, m_counted})
        connect(box, &QComboBox::currentIndexChanged, this, &LimitsPanel::store);
    connect(m_hangUp, &QCheckBox::toggled, this, &LimitsPanel::store);
}

void LimitsPanel::setTexts()
{
    m_dataCaption->setText(langText(Lang::LimitData));
    m_countedCaption->setText(langText(Lang::LimitCounted));
    m_timeCaption->setText(langText(Lang::LimitTime));
    m_startCaption->setText(langText(Lang::LimitStartDay));
    m_warnCaption->setText(langText(Lang::LimitWarnAt));
    m_hangUp->setText(langText(Lang::LimitHangUp));
    // Item order follows the values of DataCounted: 0 both, 1 download, 2 upload.
    m_counted->setItemText(0, langText(Lang::LimitCountBoth));
    m_counted->setItemText(1, langText(Lang::LimitCountDown));
    m_counted->setItemText(2, langText(Lang::LimitCountUp));
    // Qt shows this text instead of the minimum, 0, so a zero allowance reads as none.
    m_dataAmount->setSpecialValueText(langText(Lang::LimitNone));
    m_hours->setSpecialValueText(langText(Lang::LimitNone));
    m_hours->setSuffix(langText(Lang::LimitHours));
}

void LimitsPanel::setSettings(AppSettings* settings)
{
    m_settings = settings;
    showValues();
}

void LimitsPanel::showValues()
{
    const AppSettings defaults;
    // The local defaults live only for this call; nothing is kept, because store returns while
    // there is no record.
    const AppSettings& s = m_settings ? *m_settings : defaults;
    m_showing = true;
    m_dataAmount->setValue(s.DataLimit);
    // A DataUnit other than 1 shows as index 0, and a DataCounted outside 0..2 shows as 0.
    m_dataUnit->setCurrentIndex(s.DataUnit == 1 ? 1 : 0);
    m_counted->setCurrentIndex(s.DataCounted >= 0 && s.DataCounted <= 2 ? s.DataCounted : 0);
    m_hours->setValue(s.TimeLimit);
    m_startDay->setValue(s.LimitStartDay);
    m_warnPercent->setValue(s.WarnPercent);
    m_hangUp->setChecked(s.HangUpAtLimit != 0);
    m_showing = false;
}

// A changed allowance or share starts its warnings afresh: what was said of the old one says nothing of the
// new one.
void LimitsPanel::store()
{
    if (m_showing || !m_settings)
        return;
    AppSettings& s = *m_settings;
    // These are compared before the record is overwritten. For example, changing only the hours
    // clears the time marks, while changing the warning percent clears both the data and time
    // marks.
    const bool dataChanged = s.DataLimit != m_dataAmount->value() || s.DataUnit != m_dataUnit->currentIndex() ||
                             s.DataCounted != m_counted->currentIndex();
    const bool timeChanged = s.TimeLimit != m_hours->value();
    const bool shareChanged = s.WarnPercent != m_warnPercent->value() || s.LimitStartDay != m_startDay->value();
    s.DataLimit = m_dataAmount->value();
    s.DataUnit = m_dataUnit->currentIndex();
    s.DataCounted = m_counted->currentIndex();
    s.TimeLimit = m_hours->value();
    s.LimitStartDay = m_startDay->value();
    s.WarnPercent = m_warnPercent->value();
    s.HangUpAtLimit = m_hangUp->isChecked() ? 1 : 0;
    if (dataChanged || shareChanged)
        s.DataWarned = s.DataReached = 0;
    if (timeChanged || shareChanged)
        s.TimeWarned = s.TimeReached = 0;
    emit changed();
}

void LimitsPanel::changeEvent(QEvent* event)
{
    // Texts are re-read on a language change, and the event still goes on to QWidget.
    if (event->type() == QEvent::LanguageChange)
        setTexts();
    QWidget::changeEvent(event);
}
