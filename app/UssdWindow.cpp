/*
 * A dialog that sends USSD codes to the card and shows the exchange as a list of lines. sendCode
 * checks the typed code, records it in the history when no session is open, and hands the request
 * to the card thread. The reply comes back through answered, and unsolicited messages through
 * networkMessage; both end in showAnswer, which decides whether the network awaits a reply. The
 * flags m_waiting and m_sessionOpen tie the methods together: setWaiting locks Send during a
 * request, and endSession abandons any request under way before asking the card to end the
 * session.
 */
#include "UssdWindow.h"

#include "Card.h"
#include "CardTerms.h"
#include "CardThread.h"
#include "DevResultText.h"
#include "LangTable.h"
#include "Log.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

// The remembered list is cut to its first MaxCodes entries here, so a longer stored list loses its
// oldest codes.
UssdWindow::UssdWindow(const QStringList& codes, std::function<void(const QStringList&)> remember, QWidget* parent)
    : QDialog(parent), m_prompt(new QLabel(this)), m_code(new QComboBox(this)), m_conversation(new QListWidget(this)),
      m_note(new QLabel(this)), m_send(new QPushButton(this)), m_end(new QPushButton(this)),
      m_close(new QPushButton(this)), m_codes(codes.mid(0, MaxCodes)), m_remember(std::move(remember))
{
    setObjectName(QStringLiteral("ussdWindow"));
    m_code->setObjectName(QStringLiteral("ussdCode"));
    m_code->setEditable(true);
    m_code->setInsertPolicy(QComboBox::NoInsert);
    m_code->addItems(m_codes);
    m_code->setCurrentText(QString());
    m_conversation->setObjectName(QStringLiteral("ussdConversation"));
    m_conversation->setWordWrap(true);
    m_note->setObjectName(QStringLiteral("ussdNote"));
    m_note->setWordWrap(true);
    m_send->setObjectName(QStringLiteral("ussdSend"));
    m_send->setDefault(true);
    m_end->setObjectName(QStringLiteral("ussdEnd"));
    m_end->setEnabled(false);
    m_close->setObjectName(QStringLiteral("closeBtn"));
    auto* column = new QVBoxLayout(this);
    column->addWidget(m_conversation, 1);
    column->addWidget(m_prompt);
    auto* entry = new QHBoxLayout;
    entry->addWidget(m_code, 1);
    entry->addWidget(m_send);
    column->addLayout(entry);
    column->addWidget(m_note);
    auto* row = new QHBoxLayout;
    row->addWidget(m_end);
    row->addStretch();
    row->addWidget(m_close);
    column->addLayout(row);
    setMinimumSize(460, 380);
    connect(m_send, &QPushButton::clicked, this, &UssdWindow::sendCode);
    connect(m_code->lineEdit(), &QLineEdit::returnPressed, this, &UssdWindow::sendCode);
    connect(m_end, &QPushButton::clicked, this, &UssdWindow::endSession);
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
    retranslate();
}

void UssdWindow::sendCode()
{
    const QString code = m_code->currentText().trimmed();
    // Enter in the field and the Send button both come here; m_waiting drops any second request
    // while one is still running.
    if (m_waiting || code.isEmpty())
        return;
    // Refused here: the card would refuse it all the same, and a menu answer of letters is a typing slip.
    if (!isUssdText(code)) {
        m_note->setText(langText(Lang::UssdBadCode));
        return;
    }
    addLine(langText(Lang::UssdYou).arg(code));
    // A menu's answer ("1") is no code worth offering again.
    if (!m_sessionOpen) {
        // Moving the code to the front keeps each code once. Example: with {"*100#", "*101#"},
        // sending "*101#" gives {"*101#", "*100#"}; an eleventh distinct code pushes the oldest
        // past MaxCodes and drops it.
        m_codes.removeAll(code);
        m_codes.prepend(code);
        m_codes = m_codes.mid(0, MaxCodes);
        m_code->clear();
        m_code->addItems(m_codes);
        if (m_remember)
            m_remember(m_codes);
    }
    m_code->setCurrentText(QString());
    setWaiting(true);
    // The card-thread job writes the answer into this shared object, and only the int result
    // passes through run. The completion on the window's thread reads the object after the job has
    // filled it.
    auto answer = std::make_shared<UssdAnswer>();
    CardThread::instance().run(
        this,
        [code, answer] {
            const CardReply<UssdAnswer> reply = Card::instance().ussd(code);
            *answer = reply.value;
            return reply.result;
        },
        [this, answer](int result) { answered(result, *answer); });
}

void UssdWindow::answered(int result, const UssdAnswer& answer)
{
    setWaiting(false);
    // A failed request closes the session, so End is disabled, and the reason is shown both in the
    // conversation and in the note.
    if (result != DEV_OK) {
        writeLog(QStringLiteral("ussd: no answer (%1)").arg(result));
        m_sessionOpen = false;
        m_end->setEnabled(false);
        const QString why = devResultText(result, currentLangId());
        addLine(langText(Lang::UssdFailed).arg(why));
        m_note->setText(langText(Lang::UssdFailed).arg(why));
        return;
    }
    showAnswer(answer);
}

void UssdWindow::networkMessage(const UssdAnswer& message)
{
    // The answer to a request of ours comes through that request; anything else is the network's own.
    if (m_waiting)
        return;
    showAnswer(message);
}

void UssdWindow::showAnswer(const UssdAnswer& answer)
{
    if (!answer.text.isEmpty())
        addLine(langText(Lang::UssdNetwork).arg(answer.text));
    // Status 1 keeps the session open and enables End. Status 2 is reported as ended by the
    // network, and any other status clears the note.
    m_sessionOpen = answer.status == 1;
    m_end->setEnabled(m_sessionOpen);
    if (m_sessionOpen)
        m_note->setText(langText(Lang::UssdAsks));
    else if (answer.status == 2)
        m_note->setText(langText(Lang::UssdNetworkEnded));
    else
        m_note->clear();
    m_code->setFocus();
}

void UssdWindow::endSession()
{
    if (m_waiting)
        Card::instance().cancel(false); // the request under way is abandoned first
    // The session counts as closed at once, before the card confirms. A failed cancel is only
    // logged, and the "ended" line is added either way.
    m_sessionOpen = false;
    m_end->setEnabled(false);
    CardThread::instance().run(
        this, [] { return Card::instance().cancelUssd(); },
        [this](int result) {
            if (result != DEV_OK)
                writeLog(QStringLiteral("ussd: the session could not be ended (%1)").arg(result));
            addLine(langText(Lang::UssdEnded));
            m_note->clear();
        });
}

void UssdWindow::addLine(const QString& text)
{
    m_conversation->addItem(text);
    m_conversation->scrollToBottom();
}

void UssdWindow::setWaiting(bool waiting)
{
    m_waiting = waiting;
    m_send->setEnabled(!waiting);
    // End stays enabled while waiting, so that the request under way can be abandoned.
    m_end->setEnabled(waiting || m_sessionOpen);
    m_note->setText(waiting ? langText(Lang::UssdWaiting) : QString());
}

void UssdWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QDialog::changeEvent(event);
}

void UssdWindow::retranslate()
{
    setWindowTitle(langText(Lang::UssdTitle));
    m_prompt->setText(langText(Lang::UssdPrompt));
    m_send->setText(langText(Lang::Send));
    m_end->setText(langText(Lang::UssdEnd));
    m_close->setText(langText(Lang::Close));
    // The note is passed through retranslated, so a note already on screen follows the new
    // language.
    m_note->setText(retranslated(m_note->text()));
}
