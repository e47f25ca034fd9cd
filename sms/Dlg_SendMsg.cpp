/*
 * Composes a text message for one or more recipients, separated by ';', and either sends it
 * through SmsSender or saves it as a draft in the SmsStore. When no store or table model is passed
 * in, the dialog builds its own, and it mirrors every stored message into the model. While the
 * sender is busy the dialog cannot be closed, the Send and Save buttons are disabled, and the
 * counter line is replaced by a progress bar that sits at the same place. The contact picker and
 * its phone book are only built when Contacts is first clicked.
 */
#include "Dlg_SendMsg.h"

#include "AppSettings.h"
#include "DevResultText.h"
#include "LangTable.h"
#include "Log.h"
#include "MessageBox.h"
#include "PhoneBookStore.h"
#include "SeleContect.h"
#include "SmsCodes.h"
#include "SmsSender.h"
#include "SmsStore.h"
#include "StandardTableModel.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextEdit>

namespace {

// Falls back to Simplified when no settings are loaded, so error texts always have a language.
int langId()
{
    const AppSettings* settings = appSettings();
    return settings ? settings->LangID : LangSimplified;
}

// Creates the widget as a child of parent, then names it and places it at fixed geometry.
template <typename W> W* place(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* widget = new W(parent);
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(geometry);
    return widget;
}

} // namespace

// A number the card can address (3GPP TS 23.040 9.1.2.5): up to 20 semi-octets of 0-9, * and #, after an
// optional "+" for an international number.
bool isRecipientNumber(const QString& number)
{
    // For example, "+123*#" matches, while "", "12 34" and a 21-digit run do not.
    static const QRegularExpression pattern(QStringLiteral("^\\+?[0-9*#]{1,20}$"));
    return pattern.match(number).hasMatch();
}

Dlg_SendMsg::Dlg_SendMsg(QWidget* parent, StandardTableModel* model, SmsStore* store)
    : QDialog(parent), m_model(model), m_store(store)
{
    setObjectName(QStringLiteral("DlgSendMsg"));
    // 462 x 255 for the form, and a line below the buttons for the part count and the send progress.
    setFixedSize(462, 277);
    setWindowTitle(langText(Lang::SendMessageTitle));
    m_lbSendTo = place<QLabel>(this, "lbSendTo", {10, 14, 51, 16});
    m_lbSendTo->setText(langText(Lang::RecipientsLabel));
    m_lbSendTo->setFont(QFont(QStringLiteral("Agency FB")));
    m_sendTo = place<QLineEdit>(this, "ltxtSendTo", {60, 12, 281, 20});
    m_select = place<QPushButton>(this, "btnSelect", {360, 10, 71, 23});
    m_select->setText(langText(Lang::ContactsButton));
    m_text = place<QTextEdit>(this, "txtMsgCtx", {10, 40, 441, 171});
    m_text->setAcceptRichText(false);
    m_send = place<QPushButton>(this, "pbtnSend", {10, 220, 75, 23});
    m_send->setText(langText(Lang::Send));
    m_save = place<QPushButton>(this, "pbtnSave", {100, 220, 75, 23});
    m_save->setText(langText(Lang::Save));
    m_cancel = place<QPushButton>(this, "pbtnCancel", {190, 220, 75, 23});
    m_cancel->setText(langText(Lang::Cancel));
    // One counter, under the buttons where the longest language has room: what the card will be sent.
    m_counter = place<QLabel>(this, "lbMsgLengthCount", {10, 250, 441, 20});
    // Shares the counter's rectangle; only one of the two is visible at a time, with SendMsg and
    // sendFinished switching between them.
    m_progress = place<QProgressBar>(this, "sendProgress", {10, 250, 441, 20});
    m_progress->hide();

    // A store the dialog made itself is owned here and deleted in the destructor; a store passed
    // in is not.
    if (!m_store) {
        m_ownStore = new SmsStore;
        m_store = m_ownStore;
    }
    // The model is parented to the dialog. A load failure is only reported, and the dialog still
    // opens.
    if (!m_model) {
        m_model = new StandardTableModel(this);
        if (!m_model->loadDB(*m_store))
            MessageBox::information(nullptr, langText(Lang::ErrorTitle), langText(Lang::DatabaseOpenFailed),
                                    QMessageBox::Ok);
    }
    m_sender = new SmsSender(m_store, this);

    connect(m_cancel, &QPushButton::clicked, this, &QDialog::close);
    connect(m_select, &QPushButton::clicked, this, [this] { picker()->show(); });
    connect(m_text, &QTextEdit::textChanged, this, &Dlg_SendMsg::FlashCountWordNumber);
    connect(m_sendTo, &QLineEdit::textChanged, this, &Dlg_SendMsg::FlashCountSmsNumber);
    connect(m_send, &QPushButton::clicked, this, &Dlg_SendMsg::SendMsg);
    connect(m_save, &QPushButton::clicked, this, &Dlg_SendMsg::SaveMsg);
    // Maps the sender's progress onto a recipient number. For example, with 3 recipients and total
    // 6, done 2 gives 2*3/6+1 = 2, shown as "2 of 3", and done 6 is capped at 3. A total of 0
    // shows 1.
    connect(m_sender, &SmsSender::progress, this, [this](int done, int total) {
        m_progress->setRange(0, total);
        m_progress->setValue(done);
        const qsizetype n = m_recipients.size();
        const qsizetype current = total > 0 ? qMin<qsizetype>(n, done * n / total + 1) : 1;
        m_progress->setFormat(langText(Lang::SmsSending).arg(current).arg(n));
    });
    connect(m_sender, &SmsSender::messageDone, this, &Dlg_SendMsg::messageDone);
    connect(m_sender, &SmsSender::finished, this, &Dlg_SendMsg::sendFinished);
    showCounter();
}

Dlg_SendMsg::~Dlg_SendMsg()
{
    // The picker is deleted before the phone book it was built on.
    delete m_picker;
    delete m_book;
    delete m_ownStore;
}

// The picker reads the phone book when it is first wanted, not with every dialog.
SeleContect* Dlg_SendMsg::picker()
{
    if (!m_picker) {
        // The phone book of the message store's file: the data folder the user chose.
        m_book = new PhoneBookStore(m_store->path());
        // m_simPresent is read only at this point, so later changes to it do not reach a picker
        // that already exists.
        m_picker = new SeleContect(*m_book, this, m_simPresent);
        connect(m_picker, &SeleContect::sendAllPhone, this, &Dlg_SendMsg::getPersonList);
    }
    return m_picker;
}

void Dlg_SendMsg::reject()
{
    // Esc is ignored while messages are going out, so the sender keeps the dialog it reports to.
    if (!isSending())
        QDialog::reject();
}

void Dlg_SendMsg::closeEvent(QCloseEvent* event)
{
    if (isSending())
        event->ignore();
    else
        QDialog::closeEvent(event);
}

bool Dlg_SendMsg::isSending() const
{
    return m_sender->isBusy();
}

void Dlg_SendMsg::showCounter()
{
    // The counter shows characters, parts and what is left, all taken from the text itself;
    // recipients do not change it.
    const SmsLength length = smsLength(m_text->toPlainText());
    m_counter->setText(langText(Lang::ComposeCounter).arg(length.characters).arg(length.parts).arg(length.left));
}

void Dlg_SendMsg::FlashCountWordNumber()
{
    m_wordCount = static_cast<int>(m_text->toPlainText().size());
    showCounter();
}

void Dlg_SendMsg::FlashCountSmsNumber()
{
    // Empty pieces are dropped, so "1;;2;" counts as two recipients.
    m_recipients = m_sendTo->text().split(QLatin1Char(';'));
    m_recipients.removeAll(QString());
    m_messageCount = static_cast<int>(m_recipients.size());
    showCounter();
}

void Dlg_SendMsg::getPersonList(const QString& phones)
{
    setWindowTitle(langText(Lang::ReplyMessageTitle));
    // The picker's string is appended exactly as given; no separator is added here.
    m_sendTo->setText(m_sendTo->text() + phones);
    FlashCountSmsNumber();
}

void Dlg_SendMsg::setReceivers(const QStringList& numbers)
{
    setWindowTitle(langText(Lang::ReplyMessageTitle));
    // m_recipientText adds up across calls; each number gets a trailing ';', so ["1","2"] gives
    // "1;2;".
    for (const QString& number : numbers)
        m_recipientText += number + QLatin1Char(';');
    m_sendTo->setText(m_recipientText);
    FlashCountSmsNumber();
}

void Dlg_SendMsg::setForwardText(const QString& text)
{
    setWindowTitle(langText(Lang::ForwardMessageTitle));
    m_text->setPlainText(text);
}

void Dlg_SendMsg::setMessage(const QString& number, const QString& text)
{
    m_sendTo->setText(number);
    m_text->setPlainText(text);
}

void Dlg_SendMsg::SendMsg()
{
    if (isSending())
        return;
    QStringList numbers = m_sendTo->text().split(QLatin1Char(';'));
    numbers.removeAll(QString());
    if (numbers.isEmpty()) {
        MessageBox::information(this, langText(Lang::NoticeTitle), langText(Lang::SmsNoRecipient));
        return;
    }
    // Refused before anything is sent, each named: a word is no number, and the card would store it as sent.
    QStringList invalid;
    for (QString& number : numbers) {
        // Numbers are trimmed before they are checked and before they are handed to the sender, so
        // " 123 " is sent as "123".
        number = number.trimmed();
        if (!isRecipientNumber(number))
            invalid.append(number);
    }
    if (!invalid.isEmpty()) {
        // A reply may answer a sender that named itself in markup: the box shows it as written.
        const QString text = langText(Lang::SmsNotANumber).arg(invalid.join(QStringLiteral("; ")));
        MessageBox::information(this, langText(Lang::NoticeTitle),
                                QStringLiteral("<p>%1</p>").arg(text.toHtmlEscaped()));
        return;
    }
    // Kept for the progress text and for the failure log's count.
    m_recipients = numbers;
    m_send->setEnabled(false);
    m_save->setEnabled(false);
    m_counter->hide();
    m_progress->show();
    const AppSettings* settings = appSettings();
    // Delivery reports are requested only when settings exist and reportStat is non-zero.
    m_sender->send(numbers, m_text->toPlainText(), settings && settings->reportStat != 0);
}

void Dlg_SendMsg::messageDone(const SmsRecord& record, int)
{
    // A record with id 0 gets no row in the model, but storeChanged is still emitted.
    if (m_model && record.id)
        m_model->appendRecord(record);
    emit storeChanged();
}

void Dlg_SendMsg::sendFinished(int failed, int firstFailure)
{
    m_progress->hide();
    m_counter->show();
    m_send->setEnabled(true);
    m_save->setEnabled(true);
    if (failed == 0) {
        writeLog(QStringLiteral("sendMessage Ok"));
        removeDraft();
        // Sent: the dialog goes, so the same text is not sent twice by a second click.
        accept();
        return;
    }
    // The message is in the send box as failed either way; the draft stays until a send succeeds.
    const QString reason =
        firstFailure == SmsSender::NotReady ? langText(Lang::SmsCardNotReady) : devResultText(firstFailure, langId());
    writeLog(QStringLiteral("sendMessage failed: %1 of %2, %3").arg(failed).arg(m_recipients.size()).arg(firstFailure));
    MessageBox::information(this, langText(Lang::NoticeTitle), langText(Lang::SmsSendFailed).arg(reason));
}

void Dlg_SendMsg::removeDraft()
{
    // Nothing to remove when no draft was saved or loaded.
    if (!m_draftId)
        return;
    // If the store refuses, the id and the model row stay, so a later send or save retries the
    // removal.
    if (!m_store->remove({m_draftId})) {
        MessageBox::information(this, langText(Lang::ErrorTitle),
                                langText(Lang::SmsStoreFailed).arg(m_store->lastError()));
        return;
    }
    // Only the first row with the draft's id is removed.
    for (int row = 0; m_model && row < m_model->rowCount(); ++row) {
        if (m_model->rowId(row) == m_draftId) {
            m_model->removeRow(row);
            break;
        }
    }
    m_draftId = 0;
    emit storeChanged();
}

// A draft is an unsent message (state 4) in the draft box; saving an edited draft replaces it.
void Dlg_SendMsg::SaveMsg()
{
    SmsRecord draft{0,
                    SmsState::Failed,
                    m_sendTo->text(),
                    m_text->toPlainText(),
                    QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")),
                    SmsBox::Draft,
                    false,
                    -1,
                    SmsDelivery::NotAsked,
                    {}};
    // The new draft is added before the old one is removed, so a failed add leaves the earlier
    // draft untouched.
    if (!m_store->open() || !m_store->add(draft)) {
        MessageBox::information(this, langText(Lang::ErrorTitle),
                                langText(Lang::SmsStoreFailed).arg(m_store->lastError()));
        return;
    }
    removeDraft();
    // The id is read back from draft after add; it becomes the draft that the next save or a
    // successful send removes.
    m_draftId = draft.id;
    if (m_model)
        m_model->appendRecord(draft);
    emit storeChanged();
}
