/*
 * A settings page for short messages. It shows the stored options from AppSettings, and each time
 * it is loaded it reads the service centre and validity period from the card through CardThread.
 * On save it writes the options back to the record and then to the card. m_busy covers both card
 * round trips: while it is set, load() starts no new read, saving does nothing and the Save button
 * is disabled. Each card job is a work lambda whose int return reaches a second lambda, which
 * calls cardRead() or saved(); both end by emitting cardDone().
 */
#include "SMS.h"

#include "AppSettings.h"
#include "Card.h"
#include "CardThread.h"
#include "DevResultText.h"
#include "LangTable.h"
#include "Log.h"
#include "MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <memory>

namespace {

// Sets the object name and hands the widget back, so members can be built and named in the
// constructor's initialiser list.
template <typename T> T* named(T* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// TP-VP relative (3GPP TS 23.040 9.2.3.12.1): 0-143 (VP+1) x 5 minutes, 144-167 12 hours + (VP-143) x 30
// minutes, 168-196 (VP-166) days, 197-255 (VP-192) weeks. 5 is 30 minutes, 143 12 hours, 167 24 hours and 255
// the longest the network keeps a message.
constexpr int kValidity[] = {5, 143, 167, 255};

} // namespace

int SMS::validityOfIndex(int index)
{
    // Indices outside 0..3 give -1, which is what the save handler passes to the card when the
    // combo box has no selection.
    return index >= 0 && index < 4 ? kValidity[index] : -1;
}

int SMS::indexOfValidity(int value)
{
    // Card values are rounded up to the first list entry at or above them: 100 (505 minutes) shows
    // as 12 hours, 200 as the maximum, and 0 or less gives -1, no selection.
    if (value <= 0)
        return -1;
    if (value <= 5)
        return 0;
    if (value <= 143)
        return 1;
    if (value <= 167)
        return 2;
    return 3;
}

bool SMS::isServiceCentre(const QString& text)
{
    // A leading "+" is dropped before counting, so "+123" passes with three digits while "+" and
    // "12" fail; spaces, dashes or a second "+" fail the digit loop.
    const QString digits = text.startsWith(u'+') ? text.mid(1) : text;
    if (digits.size() < 3 || digits.size() > 20)
        return false;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// The radio buttons and the two notification boxes are children of their group boxes, so their
// geometries are relative to those boxes.
SMS::SMS(QWidget* parent)
    : SettingsPageWidget(parent), m_serLab(named(new QLabel(this), "SmsSerLab")),
      m_server(named(new QLineEdit(this), "SMSserverTxt")), m_timeLab(named(new QLabel(this), "SmsTimeLab")),
      m_time(named(new QComboBox(this), "SMStimeLIST")), m_report(named(new QCheckBox(this), "reportStatCHK")),
      m_saveGB(named(new QGroupBox(this), "SmsSaveMGB")), m_local(named(new QRadioButton(m_saveGB), "saveLocalRAD")),
      m_sim(named(new QRadioButton(m_saveGB), "saveSIMRAD")), m_newGB(named(new QGroupBox(this), "SmsNewGB")),
      m_sound(named(new QCheckBox(m_newGB), "playSoundCHK")), m_media(named(new QCheckBox(m_newGB), "playMedCHK")),
      m_note(named(new QLabel(this), "smsNoteLab")), m_save(named(new QPushButton(this), "saveBtn"))
{
    setObjectName(QStringLiteral("SMS"));
    m_serLab->setGeometry(10, 35, 200, 24);
    m_server->setGeometry(215, 33, 220, 26);
    m_timeLab->setGeometry(10, 70, 200, 24);
    m_time->setGeometry(215, 68, 220, 26);
    m_report->setGeometry(10, 104, 400, 24);
    m_saveGB->setGeometry(10, 136, 530, 60);
    m_local->setGeometry(15, 25, 220, 24);
    m_sim->setGeometry(250, 25, 260, 24);
    m_newGB->setGeometry(10, 204, 530, 60);
    m_sound->setGeometry(15, 25, 220, 24);
    m_media->setGeometry(250, 25, 260, 24);
    m_note->setGeometry(10, 270, 530, 24);
    m_save->setGeometry(425, 300, 95, 30);
    // The validity periods, in the order of their stored index; their names are set with the other texts.
    for (int i = 0; i < 4; ++i)
        m_time->addItem(QString());
    // These defaults show until load() fills the page from the record.
    m_local->setChecked(true);
    m_media->setChecked(true);
    m_sound->setChecked(true);
    // The service centre is edited once the card said which one it holds.
    m_server->setEnabled(false);
    connect(m_save, &QPushButton::clicked, this, &SMS::on_saveBtn_clicked);
    // retranslate() runs last, once the four combo items exist, because it sets their texts by
    // index.
    retranslate();
}

void SMS::retranslate()
{
    // The title is fixed text, not taken from the language table; the leading blanks are part of
    // it.
    titleLabel()->setText(QStringLiteral("         SMS"));
    m_serLab->setText(langText(Lang::SMSServiceAddress));
    m_timeLab->setText(langText(Lang::SMSEnableTime));
    m_report->setText(langText(Lang::EnableReportOfState));
    m_saveGB->setTitle(langText(Lang::SMSSaveModel));
    m_local->setText(langText(Lang::SaveToLocal));
    m_sim->setText(langText(Lang::SaveToSIM));
    m_newGB->setTitle(langText(Lang::NotifyOfNewMessage));
    m_sound->setText(langText(Lang::PlaySound));
    m_media->setText(langText(Lang::PlayMedia));
    // The order matches kValidity, so item i names the period of validityOfIndex(i).
    const Lang periods[4] = {Lang::Validity30Minutes, Lang::Validity12Hours, Lang::Validity24Hours,
                             Lang::ValidityMaximum};
    for (int i = 0; i < 4; ++i)
        m_time->setItemText(i, langText(periods[i]));
    m_save->setText(langText(Lang::Save));
}

void SMS::load(AppSettings& settings)
{
    // The record is kept by pointer for the save handler, which writes into it directly.
    m_settings = &settings;
    m_media->setChecked(settings.PlayMedia != 0);
    m_sound->setChecked(settings.PlayMusic != 0);
    m_report->setChecked(settings.reportStat != 0);
    (settings.SaveCard == 0 ? m_local : m_sim)->setChecked(true);
    m_server->setText(settings.SMSServiceTxt);
    // A stored index outside the list leaves the combo box with no selection.
    m_time->setCurrentIndex(settings.SMSDate >= 0 && settings.SMSDate < m_time->count() ? settings.SMSDate : -1);
    // While a card read or write is still running, the stored values are shown but no second read
    // is started.
    if (m_busy)
        return;
    m_busy = true;
    m_save->setEnabled(false);
    // The work lambda can only return an int, so the centre and the validity come back in
    // shared_ptr values that both lambdas hold; validity stays -1 if the card does not report it.
    auto centre = std::make_shared<QString>();
    auto validity = std::make_shared<int>(-1);
    CardThread::instance().run(
        this,
        [centre, validity] {
            Card& card = Card::instance();
            const CardReply<QString> number = card.serviceCentre();
            // A failed centre read ends the job with the card's code and skips the validity; a
            // failed validity read alone still returns DEV_OK.
            if (!number.ok())
                return number.result;
            *centre = number.value;
            const CardReply<int> value = card.validity();
            if (value.ok())
                *validity = value.value;
            return int(DEV_OK);
        },
        [this, centre, validity](int rc) { cardRead(rc, *centre, *validity); });
}

// The card's own values win over the stored ones: they are what messages are sent with.
void SMS::cardRead(int result, const QString& centre, int validity)
{
    m_busy = false;
    m_save->setEnabled(true);
    // The centre field is editable only after a successful read, so a save after a failed read
    // never sends a centre to the card.
    m_server->setEnabled(result == DEV_OK);
    if (result == DEV_OK) {
        // The save handler compares the field against this value to decide whether the card needs
        // the centre written.
        m_cardCentre = centre;
        // An empty centre from the card leaves the stored text in the field.
        if (!centre.isEmpty())
            m_server->setText(centre);
        if (validity >= 0)
            m_time->setCurrentIndex(indexOfValidity(validity));
        m_note->clear();
    } else {
        m_cardCentre.clear();
        // The reason comes from the card's result code in the current language.
        m_note->setText(langText(Lang::SmsCardReadFailed).arg(devResultText(result, currentLangId())));
    }
    emit cardDone();
}

void SMS::on_saveBtn_clicked()
{
    // Without a loaded record, or while card work runs, a click does nothing.
    if (!m_settings || m_busy)
        return;
    const QString centre = m_server->text().trimmed();
    // The centre is written only when a successful read enabled the field and the trimmed text
    // differs from the card's; only then is its format checked, so an unchanged centre never
    // blocks saving.
    const bool writeCentre = m_server->isEnabled() && centre != m_cardCentre;
    if (writeCentre && !isServiceCentre(centre)) {
        MessageBox::information(this, QStringLiteral("LinkDesk"), langText(Lang::ServiceCentreFormat));
        return;
    }
    // The record is filled and writeINI emitted before the card is touched, so the stored options
    // are kept even if the card refuses them.
    m_settings->SMSServiceTxt = centre;
    m_settings->PlayMedia = m_media->isChecked() ? 1 : 0;
    m_settings->PlayMusic = m_sound->isChecked() ? 1 : 0;
    m_settings->reportStat = m_report->isChecked() ? 1 : 0;
    m_settings->SaveCard = m_local->isChecked() ? 0 : 1;
    // SMSDate keeps the list index, not the TP-VP value, and -1 when nothing is selected.
    m_settings->SMSDate = m_time->currentIndex();
    emit writeINI();

    m_busy = true;
    m_save->setEnabled(false);
    const bool reports = m_report->isChecked();
    // The card gets the TP-VP value of the index: index 2 sends 167.
    const int validity = validityOfIndex(m_time->currentIndex());
    auto cardResult = std::make_shared<int>(DEV_OK);
    CardThread::instance().run(
        this,
        [reports, validity, writeCentre, centre, cardResult] {
            Card& card = Card::instance();
            // Delivery reports are set whatever follows; the validity is then written, and the
            // centre only when the validity write succeeded.
            const int rc = card.setDeliveryReports(reports);
            int result = card.setValidity(validity);
            if (result == DEV_OK && writeCentre)
                result = card.setServiceCentre(centre);
            *cardResult = result;
            // The report result is the lambda's return code, while the validity and centre result
            // travels in cardResult.
            return rc;
        },
        [this, reports, writeCentre, centre, cardResult](int rc) {
            if (reports)
                writeLog(rc == DEV_OK ? QStringLiteral("delivery reports turned on")
                                      : QStringLiteral("delivery reports could not be turned on"));
            else
                writeLog(rc == DEV_OK ? QStringLiteral("delivery reports turned off")
                                      : QStringLiteral("delivery reports could not be turned off"));
            // m_cardCentre follows the card only when the centre write succeeded, so a failed
            // write is tried again on the next save.
            if (writeCentre && *cardResult == DEV_OK)
                m_cardCentre = centre;
            saved(rc, *cardResult);
        });
}

// The settings are saved either way; what the card did not take is said, not hidden behind "Saved".
void SMS::saved(int reportResult, int cardResult)
{
    m_busy = false;
    m_save->setEnabled(true);
    QString text = langText(Lang::SaveOK);
    // When both went wrong, only the report failure is shown.
    const int failure = reportResult != DEV_OK ? reportResult : cardResult;
    if (failure != DEV_OK)
        text += u'\n' + langText(Lang::SmsCardWriteFailed).arg(devResultText(failure, currentLangId()));
    MessageBox::information(this, QStringLiteral("LinkDesk"), text);
    emit cardDone();
}
