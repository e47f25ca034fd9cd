/*
 * Dialog that takes the SIM's PIN, or the PUK plus a new PIN, checks the fields' format locally,
 * then hands the code to `sender` through CardThread::run and shows the card's verdict. submit
 * builds the code and sets the dialog busy; the work lambda calls `sender` and zeroes its copy of
 * the code; finished reads the shared Outcome, clears every field, and either emits unlocked and
 * accepts or updates the attempts text and error line. sendToCard, the default sender, enters or
 * unblocks the code and then asks the card which count now applies.
 */
#include "PinPrompt.h"

#include "Card.h"
#include "CardThread.h"
#include "DevResultText.h"
#include "LangTable.h"
#include "Log.h"
#include "PIN.h"
#include "SettingsPageWidget.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

// A negative count means the card did not tell, shown as "?"; 3 gives "3".
QString attemptsText(int n)
{
    return n < 0 ? QStringLiteral("?") : QString::number(n);
}

// Masked input that the validator limits to digits, so letters never reach isPinText or isPukText.
QLineEdit* codeField(QWidget* parent, const char* name, int maxLength)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QLatin1String(name));
    field->setEchoMode(QLineEdit::Password);
    field->setMaxLength(maxLength);
    field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), field));
    return field;
}

} // namespace

PinPrompt::PinPrompt(Kind kind, int attemptsLeft, QWidget* parent) : QDialog(parent), sender(sendToCard), m_kind(kind)
{
    setObjectName(QStringLiteral("pinPrompt"));
    setWindowTitle(langText(Lang::PinPromptTitle));
    setMinimumWidth(380);
    auto* layout = new QVBoxLayout(this);
    m_text = new QLabel(
        langText(kind == Kind::Pin ? Lang::PinPromptText : Lang::PukPromptText).arg(attemptsText(attemptsLeft)), this);
    m_text->setObjectName(QStringLiteral("pinPromptText"));
    m_text->setWordWrap(true);
    m_text->setTextFormat(Qt::PlainText);
    layout->addWidget(m_text);

    auto* form = new QFormLayout;
    m_code = codeField(this, "code", kind == Kind::Pin ? 8 : 8);
    form->addRow(langText(kind == Kind::Pin ? Lang::PinPromptPin : Lang::PinPromptPuk), m_code);
    if (kind == Kind::Puk) {
        m_newPin = codeField(this, "newPin", 8);
        m_confirm = codeField(this, "confirmPin", 8);
        form->addRow(langText(Lang::PinPromptNewPin), m_newPin);
        form->addRow(langText(Lang::PinPromptConfirm), m_confirm);
    }
    layout->addLayout(form);
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("pinPromptError"));
    m_error->setWordWrap(true);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setStyleSheet(QStringLiteral("color:#B00020"));
    m_error->hide();
    layout->addWidget(m_error);

    auto* buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(QDialogButtonBox::Ok);
    m_ok->setObjectName(QStringLiteral("pinPromptOk"));
    m_ok->setText(langText(Lang::PinPromptOk));
    m_cancel = buttons->addButton(QDialogButtonBox::Cancel);
    m_cancel->setObjectName(QStringLiteral("pinPromptCancel"));
    m_cancel->setText(langText(Lang::Cancel));
    layout->addWidget(buttons);
    connect(m_ok, &QPushButton::clicked, this, &PinPrompt::submit);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Returns an empty string when the fields are fine, else the text for the first failed check, in
// this order: PIN format, PUK format, new PIN format, then a confirmation that differs from the
// new PIN.
QString PinPrompt::checkFields() const
{
    if (m_kind == Kind::Pin)
        return isPinText(m_code->text()) ? QString() : langText(Lang::PinPromptFormat);
    if (!isPukText(m_code->text()))
        return langText(Lang::PukPromptFormat);
    if (!isPinText(m_newPin->text()))
        return langText(Lang::PinPromptFormat);
    if (m_newPin->text() != m_confirm->text())
        return langText(Lang::PinPromptMismatch);
    return {};
}

// While a code is with the card both buttons are off, so the dialog cannot be cancelled
// mid-command, and m_busy makes submit ignore repeats.
void PinPrompt::setBusy(bool busy)
{
    m_busy = busy;
    m_ok->setEnabled(!busy);
    m_cancel->setEnabled(!busy);
}

void PinPrompt::submit()
{
    if (m_busy)
        return;
    const QString problem = checkFields();
    if (!problem.isEmpty()) {
        m_error->setText(problem);
        m_error->show();
        return;
    }
    // For the PUK the code becomes "PUK,new PIN", e.g. "12345678,1234", which sendToCard splits at
    // the comma.
    QByteArray code = m_code->text().toLatin1();
    if (m_kind == Kind::Puk)
        code += ',' + m_newPin->text().toLatin1();
    setBusy(true);
    const Kind kind = m_kind;
    // The lambda gets its own copy of the sender and kind rather than reading the members while
    // the card does its work.
    auto send = sender;
    // Shared between the work and the completion: the work fills it and the completion reads it,
    // since the int passed along carries only the result.
    auto outcome = std::make_shared<Outcome>();
    CardThread::instance().run(
        this,
        [send, kind, code, outcome]() mutable {
            *outcome = send(kind, code);
            // The lambda's copy of the code is overwritten once the card has had it.
            code.fill('\0');
            return outcome->result;
        },
        [this, outcome](int) { finished(*outcome); });
}

void PinPrompt::finished(const Outcome& outcome)
{
    setBusy(false);
    // A code is never kept: whatever happened, the fields start empty again.
    for (QLineEdit* field : {m_code, m_newPin, m_confirm}) {
        if (field)
            field->clear();
    }
    writeLog(QStringLiteral("SIM code entered at the card's request: %1")
                 .arg(outcome.result == DEV_OK ? QLatin1String("accepted") : QLatin1String("refused")));
    if (outcome.result == DEV_OK) {
        emit unlocked();
        accept();
        return;
    }
    // The request above the fields keeps the count up to date, so the dialog never shows two different ones. A
    // PIN that used the last attempt leaves the PUK's count, which the error line gives.
    if (outcome.result == DEV_CME_INCORRECT_PASSWORD && outcome.attemptsLeft >= 0)
        m_text->setText(langText(m_kind == Kind::Pin ? Lang::PinPromptText : Lang::PukPromptText)
                            .arg(attemptsText(outcome.attemptsLeft)));
    // DEV_CME_SIM_PUK_REQUIRED counts as a wrong code too: it is what a PIN that used the last
    // attempt leaves, and attemptsLeft then holds the PUK's count.
    const bool wrong = outcome.result == DEV_CME_INCORRECT_PASSWORD || outcome.result == DEV_CME_SIM_PUK_REQUIRED;
    m_error->setText(wrong ? langText(Lang::PinPromptWrong).arg(attemptsText(outcome.attemptsLeft))
                           : langText(Lang::PinPromptFailed).arg(devResultText(outcome.result, currentLangId())));
    m_error->show();
    m_code->setFocus();
}

int PinPrompt::attemptsOnCard(Kind kind)
{
    const CardReply<PinAttempts> attempts = Card::instance().pinAttempts();
    if (!attempts.ok())
        return -1;
    return kind == Kind::Pin ? attempts.value.pin : attempts.value.puk;
}

// `code` is the PIN, or for the PUK "PUK,new PIN".
PinPrompt::Outcome PinPrompt::sendToCard(Kind kind, const QByteArray& code)
{
    Card& card = Card::instance();
    Outcome outcome;
    if (kind == Kind::Puk) {
        const qsizetype comma = code.indexOf(',');
        outcome.result =
            card.unblockPin(QString::fromLatin1(code.left(comma)), QString::fromLatin1(code.mid(comma + 1)));
    } else {
        outcome.result = card.enterPin(QString::fromLatin1(code));
    }
    // A wrong PIN may have used the last attempt: the PUK's count is the one that matters then.
    const CardReply<PinRequest> request = card.pinRequest();
    // When the request cannot be read, blocked is false and the PIN's count is read.
    const bool blocked = request.ok() && request.value == PinRequest::PukRequired;
    outcome.attemptsLeft = attemptsOnCard(kind == Kind::Puk || blocked ? Kind::Puk : Kind::Pin);
    return outcome;
}
