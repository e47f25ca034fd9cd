/*
 * Runs the SIM PIN settings page. Five radio buttons pick an operation, `applyFields` enables the
 * code fields that operation needs, and the use button validates the codes before handing one card
 * command to `CardThread`. Both `refresh` and `run` fill a shared `Status` on the card thread,
 * then show it on the GUI thread through `showStatus`, which caches the attempts left and the lock
 * state. `m_busy` keeps a second card job from starting while one is under way, and the chosen
 * operation is stored in `PinID` in the settings.
 */
#include "PIN.h"

#include "AppSettings.h"
#include "Card.h"
#include "CardThread.h"
#include "DevResultText.h"
#include "LangTable.h"
#include "Log.h"
#include "MessageBox.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <memory>

namespace {

// Sets the object name and returns the same widget, so that creating and naming fit into one
// member initialiser.
template <typename T> T* named(T* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Accepts only ASCII 0 to 9. Empty text passes here, so the callers check the length themselves.
bool allDigits(const QString& text)
{
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// These values are indexes into `m_radios` and `kRadioNames`, and they are also the value stored
// in `PinID`.
enum Code { Check = 0, Enable = 1, Disable = 2, Modify = 3, Puk = 4 };

const char* const kRadioNames[5] = {"PINcheckRad", "PINenableRad", "PINdisableRad", "PINmodifyRad", "PINpukRad"};

// The PIN request's state (1 off, 2 on, 3 PUK required; left as it is when unknown) and the attempts left,
// read together; the answer is the state's read.
int readStatus(Card& card, int* state, int* pin, int* puk)
{
    // The state is written only on a successful read, and the counts become -1 when their read
    // fails. The returned result is the request read alone, so a failed attempts read is not
    // reported as a failure.
    const CardReply<PinRequest> request = card.pinRequest();
    if (request.ok())
        *state = static_cast<int>(request.value);
    const CardReply<PinAttempts> attempts = card.pinAttempts();
    *pin = attempts.ok() ? attempts.value.pin : -1;
    *puk = attempts.ok() ? attempts.value.puk : -1;
    return request.result;
}

} // namespace

bool isPinText(const QString& text)
{
    // For example, "1234" and "12345678" pass, while "123", "123456789" and "12a4" fail.
    return text.size() >= 4 && text.size() <= 8 && allDigits(text);
}

bool isPukText(const QString& text)
{
    return text.size() == 8 && allDigits(text);
}

PIN::PIN(QWidget* parent)
    : SettingsPageWidget(parent), m_sel(named(new QGroupBox(this), "selGB")),
      m_pinLab(named(new QLabel(this), "PINcode")), m_pukLab(named(new QLabel(this), "PUKcode")),
      m_newLab(named(new QLabel(this), "newPINcode")), m_confirmLab(named(new QLabel(this), "confirmPINcode")),
      m_lock(named(new QLabel(this), "pinLockLab")), m_pinTime(named(new QLabel(this), "pinTime")),
      m_pukTime(named(new QLabel(this), "pukTime")), m_note(named(new QLabel(this), "pinNoteLab")),
      m_pin(named(new QLineEdit(this), "PINcodeTxt")), m_puk(named(new QLineEdit(this), "PUKcodeTxt")),
      m_newPin(named(new QLineEdit(this), "newPINcodeTxt")), m_confirm(named(new QLineEdit(this), "confirmPINcodeTxt")),
      m_use(named(new QPushButton(this), "useBtn"))
{
    setObjectName(QStringLiteral("PIN"));
    m_sel->setGeometry(10, 30, 200, 190);
    // The radios sit 32 pixels apart from y = 25, so the fifth (i = 4) spans 153 to 179, inside
    // the 190-pixel group box.
    for (int i = 0; i < 5; ++i) {
        m_radios[i] = named(new QRadioButton(m_sel), kRadioNames[i]);
        m_radios[i]->setGeometry(12, 25 + 32 * i, 180, 26);
    }
    m_pinLab->setGeometry(230, 40, 110, 24);
    m_pin->setGeometry(350, 38, 170, 26);
    m_pukLab->setGeometry(230, 80, 110, 24);
    m_puk->setGeometry(350, 78, 170, 26);
    m_newLab->setGeometry(230, 120, 110, 24);
    m_newPin->setGeometry(350, 118, 170, 26);
    m_confirmLab->setGeometry(230, 158, 120, 24);
    m_confirm->setGeometry(350, 156, 170, 26);
    m_pinTime->setGeometry(230, 192, 300, 24);
    m_pukTime->setGeometry(230, 216, 300, 24);
    m_lock->setGeometry(10, 240, 520, 24);
    m_note->setGeometry(10, 266, 405, 60);
    m_note->setWordWrap(true);
    m_use->setGeometry(425, 300, 95, 30);
    // A maximum length of 8 fits both the longest PIN and a PUK.
    for (QLineEdit* field : {m_pin, m_puk, m_newPin, m_confirm}) {
        field->setEchoMode(QLineEdit::Password);
        field->setMaxLength(8);
        field->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData);
    }
    connect(m_use, &QPushButton::clicked, this, &PIN::on_useBtn_clicked);
    connect(m_radios[Check], &QRadioButton::clicked, this, &PIN::on_PINcheckRad_clicked);
    connect(m_radios[Enable], &QRadioButton::clicked, this, &PIN::on_PINenableRad_clicked);
    connect(m_radios[Disable], &QRadioButton::clicked, this, &PIN::on_PINdisableRad_clicked);
    connect(m_radios[Modify], &QRadioButton::clicked, this, &PIN::on_PINmodifyRad_clicked);
    connect(m_radios[Puk], &QRadioButton::clicked, this, &PIN::on_PINpukRad_clicked);
    // Only the PIN field starts enabled; `applyFields` adjusts the fields to the selected
    // operation during `load`.
    m_puk->setEnabled(false);
    m_newPin->setEnabled(false);
    m_confirm->setEnabled(false);
    retranslate();
}

void PIN::retranslate()
{
    titleLabel()->setText(QStringLiteral("         PIN"));
    m_sel->setTitle(langText(Lang::SelectOperate));
    m_radios[Check]->setText(langText(Lang::CheckPin));
    m_radios[Enable]->setText(langText(Lang::EnablePIN));
    m_radios[Disable]->setText(langText(Lang::UnablePIN));
    m_radios[Modify]->setText(langText(Lang::ModifyPIN));
    m_radios[Puk]->setText(QStringLiteral("PUK"));
    m_pinLab->setText(langText(Lang::PINCode));
    m_pukLab->setText(langText(Lang::PUKCode));
    m_newLab->setText(langText(Lang::NewPINCode));
    m_confirmLab->setText(langText(Lang::ConfirmPINCode));
    m_use->setText(langText(Lang::UseIt));
    // Re-shows the cached values with DEV_OK, so a language switch never shows a failure note.
    // Before the first read this gives "?" counts and the unknown lock text.
    showStatus({m_pinLeft, m_pukLeft, m_state, DEV_OK});
}

void PIN::load(AppSettings& settings)
{
    m_settings = &settings;
    // Checks the radio matching the saved operation.
    for (int i = 0; i < 5; ++i)
        m_radios[i]->setChecked(i == settings.PinID);
    clearCodes();
    applyFields();
    refresh();
}

int PIN::selectedCode() const
{
    for (int i = 0; i < 5; ++i) {
        if (m_radios[i]->isChecked())
            return i;
    }
    // With no radio checked, the saved choice is used, or Check while no settings are known.
    return m_settings ? m_settings->PinID : Check;
}

// Which codes an operation takes: the PIN alone, or the old and the new PIN for a change, or the PUK and a
// new PIN to unblock (also a change while the SIM waits for its PUK).
void PIN::applyFields()
{
    const int code = selectedCode();
    // For example, Modify with state 3 disables the PIN field and enables the PUK, new PIN and
    // confirmation fields, as Puk does.
    const bool unblock = code == Puk || (code == Modify && m_state == 3);
    m_pin->setEnabled(!unblock);
    m_puk->setEnabled(unblock);
    m_newPin->setEnabled(unblock || code == Modify);
    m_confirm->setEnabled(m_newPin->isEnabled());
}

void PIN::clearCodes()
{
    for (QLineEdit* field : {m_pin, m_puk, m_newPin, m_confirm})
        field->clear();
}

void PIN::on_PINcheckRad_clicked()
{
    applyFields();
}

void PIN::on_PINenableRad_clicked()
{
    applyFields();
}

void PIN::on_PINdisableRad_clicked()
{
    applyFields();
}

void PIN::on_PINmodifyRad_clicked()
{
    applyFields();
    // Modify also rereads the card, because whether it becomes an unblock depends on `m_state`,
    // and the refresh ends by calling `applyFields` again.
    refresh();
}

void PIN::on_PINpukRad_clicked()
{
    applyFields();
}

// The cached values are read later by `applyFields`, `confirmLastAttempt` and the result message
// in `run`.
void PIN::showStatus(const Status& status)
{
    m_pinLeft = status.pin;
    m_pukLeft = status.puk;
    m_state = status.state;
    // A card that does not say (ModemManager knows no PIN attempts while the PIN request is off) shows "?".
    const auto count = [](int n) { return QLatin1Char(' ') + (n < 0 ? QStringLiteral("?") : QString::number(n)); };
    m_pinTime->setText(langText(Lang::LastTimsOfPIN) + count(m_pinLeft));
    m_pukTime->setText(langText(Lang::LastTimesOfPUK) + count(m_pukLeft));
    // The card's PIN state: 1 the PIN request is off, 2 on, 3 on and the SIM waits for its PUK.
    const Lang lock = m_state == 1   ? Lang::PinLockOff
                      : m_state == 2 ? Lang::PinLockOn
                      : m_state == 3 ? Lang::PinLockBlocked
                                     : Lang::PinLockUnknown;
    m_lock->setText(langText(lock));
    // A card failure takes priority over the last-attempt note, and the PUK note wins when both
    // counts are 1.
    if (status.result != DEV_OK)
        m_note->setText(langText(Lang::PinCardFailed).arg(devResultText(status.result, currentLangId())));
    else if (m_pinLeft == 1 || m_pukLeft == 1)
        m_note->setText(langText(m_pukLeft == 1 ? Lang::PukLastAttempt : Lang::PinLastAttempt));
    else
        m_note->clear();
}

void PIN::refresh()
{
    // A refresh requested while card work runs is dropped, not queued.
    if (m_busy)
        return;
    m_busy = true;
    m_use->setEnabled(false);
    // Shared between both lambdas: the card thread fills it, and the GUI-thread callback reads it
    // afterwards.
    auto status = std::make_shared<Status>();
    CardThread::instance().run(
        this,
        [status] {
            // If the request read fails, `readStatus` leaves the state untouched, so it stays 0
            // (unknown).
            status->state = 0;
            status->result = readStatus(Card::instance(), &status->state, &status->pin, &status->puk);
            return status->result;
        },
        [this, status](int) {
            m_busy = false;
            m_use->setEnabled(true);
            showStatus(*status);
            applyFields();
            emit cardDone();
        });
}

// Before the last attempt of a code is spent the user is asked: a wrong PIN then locks the SIM, a wrong PUK
// blocks it for good.
bool PIN::confirmLastAttempt(bool usesPuk)
{
    // Only exactly one attempt left asks; an unknown count (-1) does not.
    const int left = usesPuk ? m_pukLeft : m_pinLeft;
    if (left != 1)
        return true;
    const auto answer = MessageBox::information(this, usesPuk ? QStringLiteral("PUK") : QStringLiteral("PIN"),
                                                langText(usesPuk ? Lang::PukLastAttempt : Lang::PinLastAttempt),
                                                QMessageBox::Yes | QMessageBox::No);
    return answer == QMessageBox::Yes;
}

void PIN::on_useBtn_clicked()
{
    // Presses are ignored while card work runs, or before any settings are known.
    if (m_busy || !m_settings)
        return;
    const int code = selectedCode();
    const bool unblock = code == Puk || (code == Modify && m_state == 3);
    const QString pin = m_pin->text();
    const QString puk = m_puk->text();
    const QString newPin = m_newPin->text();
    // A malformed code is refused here: sent, it could cost an attempt.
    if (unblock && !isPukText(puk)) {
        MessageBox::information(this, QStringLiteral("PUK"), langText(Lang::PukFormat));
        return;
    }
    // The current PIN must be valid unless unblocking, and the new PIN must be valid for a change
    // or an unblock.
    if ((!unblock && !isPinText(pin)) || ((unblock || code == Modify) && !isPinText(newPin))) {
        MessageBox::information(this, QStringLiteral("PIN"), langText(Lang::PinFormat));
        return;
    }
    if ((unblock || code == Modify) && newPin != m_confirm->text()) {
        MessageBox::information(this, QStringLiteral("PIN"), langText(Lang::PinConfirmMismatch));
        return;
    }
    // The operation is kept for the next time the page opens; the codes are not.
    m_settings->PinID = code;
    emit writeINI();
    if (!confirmLastAttempt(unblock))
        return;
    switch (code) {
    case Check:
        run(
            code, [pin](Card& card) { return card.enterPin(pin); }, langText(Lang::PinCheckTitle));
        break;
    case Enable:
        run(
            code, [pin](Card& card) { return card.setPinRequest(true, pin); }, langText(Lang::PinEnableTitle));
        break;
    case Disable:
        run(
            code, [pin](Card& card) { return card.setPinRequest(false, pin); }, langText(Lang::PinDisableTitle));
        break;
    case Modify:
        // A change while the SIM waits for its PUK becomes an unblock, titled as a change.
        if (unblock)
            run(
                code, [puk, newPin](Card& card) { return card.unblockPin(puk, newPin); },
                langText(Lang::PinChangeTitle));
        else
            run(
                code, [pin, newPin](Card& card) { return card.changePin(pin, newPin); },
                langText(Lang::PinChangeTitle));
        break;
    case Puk:
        run(
            code, [puk, newPin](Card& card) { return card.unblockPin(puk, newPin); }, QStringLiteral("PUK"));
        break;
    default:
        break;
    }
}

// One command, then the counters read again, all on the card thread; the result box comes after.
void PIN::run(int code, const std::function<int(Card&)>& command, const QString& title)
{
    // Set on the GUI thread before the job is handed over, so the use button and `refresh` are
    // blocked at once.
    m_busy = true;
    m_use->setEnabled(false);
    auto status = std::make_shared<Status>();
    CardThread::instance().run(
        this,
        [status, command] {
            Card& card = Card::instance();
            const int rc = command(card);
            // Read after the command, so the counts shown include any attempt the command spent.
            readStatus(card, &status->state, &status->pin, &status->puk);
            // The command's own result decides success; the status read's result is not used here.
            return rc;
        },
        [this, status, code, title](int rc) {
            m_busy = false;
            m_use->setEnabled(true);
            showStatus(*status);
            applyFields();
            // The codes are emptied whatever the outcome.
            clearCodes();
            // Only the operation's index and OK or failed are logged, never a code.
            writeLog(QStringLiteral("PIN operation %1: %2")
                         .arg(code)
                         .arg(rc == DEV_OK ? QLatin1String("OK") : QLatin1String("failed")));
            QString text = rc == DEV_OK ? langText(Lang::OperationSucceeded) : langText(Lang::OperationFailed);
            // A failure adds the card's reason and both counts, with "?" for a count the card did
            // not give.
            if (rc != DEV_OK) {
                const auto count = [](int n) { return n < 0 ? QStringLiteral("?") : QString::number(n); };
                text += u'\n' + devResultText(rc, currentLangId()) + u'\n' +
                        langText(Lang::PinAttemptsLeft).arg(count(m_pinLeft), count(m_pukLeft));
            }
            MessageBox::information(this, title, text);
            emit cardDone();
        });
}
