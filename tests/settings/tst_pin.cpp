/*
 * Drives the PIN page end to end against a simulated SIM whose PIN and PUK are fixed in kSim. Each
 * test appends its own lock state to that text before starting the card. Choosing a radio button
 * or pressing useBtn is followed by waitIdle because the page works asynchronously. Boxes are
 * answered in advance with one queued answer per box that opens. Attempt counters are read back
 * through pinAttempts and pukAttempts, often after refresh, to prove whether a code reached the
 * card. One test also reads the simulator's logs.txt to check that no code was written there.
 */
#include "AppSettings.h"
#include "E2eCard.h"
#include "LangTable.h"
#include "MessageBox.h"
#include "PIN.h"
#include "PageTestSupport.h"
#include "ProgramCardRelease.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// Codes nothing else in a log line could spell by chance.
const QByteArray kSim = "[card]\nimsi = 699680123456789\n[sim]\npin = 7391\npuk = 50617283\n";

} // namespace

// The PIN page against the card simulator: an unlocked SIM, one that waits for its PIN, one that waits for
// its PUK; the attempts left after every operation, the last attempt announced, no code in logs.txt.
class tst_pin : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void unlockedSimWrongPinShowsAttemptsLeft();
    void pinLockedSimIsUnlocked();
    void lastAttemptIsAnnouncedAndCanBeDeclined();
    void pukLockedSimIsUnblocked();
    void changeTakesTheOldAndTheNewPin();
    void malformedCodesAreRefusedBeforeTheCard_data();
    void malformedCodesAreRefusedBeforeTheCard();
    void noCodeIsEverLogged();
    void newPinMustBeConfirmed_data();
    void newPinMustBeConfirmed();
    void lockStateIsShownAndCodesAreEmptied();

private:
    // Looks up a widget of type T by object name on the page built by open, so m_page must exist
    // before any call.
    template <typename T> T* child(const char* name) { return requiredChild<T>(m_page.get(), name); }
    void open(const QByteArray& sim);
    // Waits after the choice, as after any action, so the fields are filled on an idle page.
    void choose(const char* radio)
    {
        clickIndicator(child<QRadioButton>(radio));
        waitIdle();
    }
    void waitIdle()
    {
        QVERIFY(QTest::qWaitFor([this] { return !m_page->isBusy(); }, 20000));
    }
    // Presses useBtn with a mouse click and waits. Answers queued before the call are used up by
    // the boxes the operation opens, in the order they open.
    void use()
    {
        QTest::mouseClick(child<QPushButton>("useBtn"), Qt::LeftButton);
        waitIdle();
    }
    QString lastBox() { return lastAnsweredBox(); }

    std::unique_ptr<E2eCard> m_card;
    AppSettings m_settings;
    std::unique_ptr<PIN> m_page;
};

// Resets everything a test reads: a new simulator, no boxes left over from an earlier test, and
// default settings in English registered globally with setAppSettings.
void tst_pin::init()
{
    m_card = std::make_unique<E2eCard>();
    MessageBox::answeredBoxes().clear();
    m_settings = AppSettings{};
    m_settings.LangID = LangEnglish;
    setAppSettings(&m_settings);
}

void tst_pin::cleanup()
{
    // The page is destroyed before the card it talks to, and the global settings pointer is
    // cleared afterwards.
    m_page.reset();
    m_card.reset();
    setAppSettings(nullptr);
}

// Appends the test's keys to kSim, which ends in its [sim] section, so the keys fall under that
// section; load then reads the lock state and counters.
void tst_pin::open(const QByteArray& sim)
{
    QVERIFY(m_card->start(kSim + sim));
    m_page = std::make_unique<PIN>();
    m_page->load(m_settings);
    waitIdle();
}

void tst_pin::unlockedSimWrongPinShowsAttemptsLeft()
{
    // With no counts given, the page opens showing 3 PIN attempts and 10 PUK attempts.
    open("pin_enabled = 0\n");
    // Shown as soon as the page opens.
    QCOMPARE(child<QLabel>("pinTime")->text(), QStringLiteral("PIN attempts left: 3"));
    QCOMPARE(child<QLabel>("pukTime")->text(), QStringLiteral("PUK attempts left: 10"));
    QCOMPARE(m_page->pinState(), 1);
    choose("PINenableRad");
    // A wrong PIN, so one PIN attempt is spent.
    child<QLineEdit>("PINcodeTxt")->setText("0000");
    MessageBox::setNextAnswer(QMessageBox::Ok);
    use();
    QVERIFY2(lastBox().startsWith("Turn the PIN on|Failed."), qPrintable(lastBox()));
    // The box ends with the attempts text filled with 2 and 10, because only the PIN counter
    // dropped.
    QVERIFY(lastBox().endsWith(langText(Lang::PinAttemptsLeft, LangEnglish).arg("2", "10")));
    QCOMPARE(child<QLabel>("pinTime")->text(), QStringLiteral("PIN attempts left: 2"));
    QCOMPARE(m_settings.PinID, 1);

    child<QLineEdit>("PINcodeTxt")->setText("7391");
    MessageBox::setNextAnswer(QMessageBox::Ok);
    use();
    QCOMPARE(lastBox(), QStringLiteral("Turn the PIN on|Done."));
    QCOMPARE(m_page->pinState(), 2);
    QCOMPARE(m_page->pinAttempts(), 3); // a right PIN gives the attempts back
}

void tst_pin::pinLockedSimIsUnlocked()
{
    open("pin_enabled = 1\n");
    QCOMPARE(m_page->pinState(), 2);
    choose("PINcheckRad");
    child<QLineEdit>("PINcodeTxt")->setText("7391");
    MessageBox::setNextAnswer(QMessageBox::Ok);
    use();
    QCOMPARE(MessageBox::answeredBoxes(), QStringList{"PIN check|Done."});
    // Queries the card directly through Card::instance, bypassing the page, to read the PIN
    // request setting after the check.
    const CardReply<PinRequest> request = Card::instance().pinRequest();
    QCOMPARE(request.result, int(DEV_OK));
    QCOMPARE(request.value, PinRequest::On); // unlocked, the request stays on
}

void tst_pin::lastAttemptIsAnnouncedAndCanBeDeclined()
{
    open("pin_enabled = 1\npin_attempts = 1\n");
    QCOMPARE(m_page->pinAttempts(), 1);
    // With one attempt left, the note label warns before any operation is tried.
    QCOMPARE(child<QLabel>("pinNoteLab")->text(), langText(Lang::PinLastAttempt, LangEnglish));
    choose("PINcheckRad");
    child<QLineEdit>("PINcodeTxt")->setText("1111");
    // No to the last-attempt question: the page must stop there, so the wrong 1111 costs nothing.
    MessageBox::setNextAnswer(QMessageBox::No);
    use();
    QCOMPARE(MessageBox::answeredBoxes(), QStringList{"PIN|" + langText(Lang::PinLastAttempt, LangEnglish)});
    // refresh re-reads the counters from the card, so an unchanged 1 proves nothing was sent.
    m_page->refresh();
    waitIdle();
    QCOMPARE(m_page->pinAttempts(), 1); // nothing was sent

    // Two boxes this time, queued in the order they open: Yes for the last-attempt question, then
    // Ok for the result.
    MessageBox::setNextAnswer(QMessageBox::Yes);
    MessageBox::setNextAnswer(QMessageBox::Ok);
    use();
    QVERIFY(lastBox().startsWith("PIN check|Failed."));
    QCOMPARE(m_page->pinAttempts(), 0);
    QCOMPARE(m_page->pinState(), 3);
    // The SIM now wants its PUK: a change unblocks with PUK and new PIN.
    choose("PINmodifyRad");
    QVERIFY(child<QLineEdit>("PUKcodeTxt")->isEnabled());
    QVERIFY(!child<QLineEdit>("PINcodeTxt")->isEnabled());
}

void tst_pin::pukLockedSimIsUnblocked()
{
    // The PIN attempts are used up and 4 PUK attempts are left, so the page opens on the PUK
    // form's state.
    open("pin_enabled = 1\npin_attempts = 0\npuk_attempts = 4\n");
    QCOMPARE(m_page->pinState(), 3);
    QCOMPARE(m_page->pukAttempts(), 4);
    choose("PINpukRad");
    // A wrong PUK first, which costs one of the 4 PUK attempts.
    child<QLineEdit>("PUKcodeTxt")->setText("11111111");
    child<QLineEdit>("newPINcodeTxt")->setText("8264");
    child<QLineEdit>("confirmPINcodeTxt")->setText("8264");
    MessageBox::setNextAnswer(QMessageBox::Ok);
    use();
    QVERIFY(lastBox().startsWith("PUK|Failed."));
    QCOMPARE(child<QLabel>("pukTime")->text(), QStringLiteral("PUK attempts left: 3"));
    // The page empties its code fields after each operation, so all three codes are typed again.
    child<QLineEdit>("PUKcodeTxt")->setText("50617283");
    child<QLineEdit>("newPINcodeTxt")->setText("8264");
    child<QLineEdit>("confirmPINcodeTxt")->setText("8264");
    MessageBox::setNextAnswer(QMessageBox::Ok);
    use();
    QCOMPARE(lastBox(), QStringLiteral("PUK|Done."));
    // A successful unblock restores both counters to full: 3 PIN attempts and 10 PUK attempts.
    QCOMPARE(m_page->pinState(), 2);
    QCOMPARE(m_page->pinAttempts(), 3);
    QCOMPARE(m_page->pukAttempts(), 10);
}

void tst_pin::changeTakesTheOldAndTheNewPin()
{
    open("pin_enabled = 1\n");
    child<QLineEdit>("PINcodeTxt")->setText("7391");
    choose("PINcheckRad");
    MessageBox::setNextAnswer(QMessageBox::Ok);
    // The PIN check runs first, so the SIM is unlocked before the change.
    use();
    choose("PINmodifyRad");
    QVERIFY(child<QLineEdit>("newPINcodeTxt")->isEnabled());
    QVERIFY(child<QLineEdit>("confirmPINcodeTxt")->isEnabled());
    // The old PIN goes in PINcodeTxt and the new one is typed twice.
    child<QLineEdit>("PINcodeTxt")->setText("7391");
    child<QLineEdit>("newPINcodeTxt")->setText("8264");
    child<QLineEdit>("confirmPINcodeTxt")->setText("8264");
    MessageBox::setNextAnswer(QMessageBox::Ok);
    use();
    QCOMPARE(lastBox(), QStringLiteral("PIN change|Done."));
    // The new PIN is the one the SIM now takes.
    choose("PINdisableRad");
    child<QLineEdit>("PINcodeTxt")->setText("8264");
    MessageBox::setNextAnswer(QMessageBox::Ok);
    use();
    QCOMPARE(lastBox(), QStringLiteral("Turn the PIN off|Done."));
    QCOMPARE(m_page->pinState(), 1);
}

// Each row picks an operation, a PIN and a PUK. The expected box carries the format message for
// the faulty code, looked up with language index 0.
void tst_pin::malformedCodesAreRefusedBeforeTheCard_data()
{
    QTest::addColumn<QByteArray>("radio");
    QTest::addColumn<QString>("pin");
    QTest::addColumn<QString>("puk");
    QTest::addColumn<QString>("box");
    QTest::newRow("empty PIN") << QByteArray("PINcheckRad") << ""
                               << ""
                               << "PIN|" + langText(Lang::PinFormat, 0);
    QTest::newRow("letters") << QByteArray("PINenableRad") << "12a4"
                             << ""
                             << "PIN|" + langText(Lang::PinFormat, 0);
    QTest::newRow("PUK too short") << QByteArray("PINpukRad") << ""
                                   << "1234"
                                   << "PUK|" + langText(Lang::PukFormat, 0);
}

void tst_pin::malformedCodesAreRefusedBeforeTheCard()
{
    QFETCH(QByteArray, radio);
    QFETCH(QString, pin);
    QFETCH(QString, puk);
    QFETCH(QString, box);
    open("pin_enabled = 1\n");
    choose(radio.constData());
    child<QLineEdit>("PINcodeTxt")->setText(pin);
    child<QLineEdit>("PUKcodeTxt")->setText(puk);
    // A valid new PIN, so each row fails only on the code under test. In the PUK row,
    // confirmPINcodeTxt stays empty, yet only the PUK format box appears, so the format check runs
    // before the confirmation check.
    child<QLineEdit>("newPINcodeTxt")->setText("8264");
    MessageBox::setNextAnswer(QMessageBox::Ok);
    use();
    QCOMPARE(MessageBox::answeredBoxes(), QStringList{box});
    // Three PIN attempts after refresh means no code reached the card.
    m_page->refresh();
    waitIdle();
    QCOMPARE(m_page->pinAttempts(), 3);
}

void tst_pin::noCodeIsEverLogged()
{
    open("pin_enabled = 1\n");
    // A wrong PIN, then the right one, then a change to 8264, so checked, rejected and new codes
    // all pass through the page.
    for (const char* pin : {"9517", "7391"}) {
        choose("PINcheckRad");
        child<QLineEdit>("PINcodeTxt")->setText(QLatin1String(pin));
        MessageBox::setNextAnswer(QMessageBox::Ok);
        use();
    }
    choose("PINmodifyRad");
    child<QLineEdit>("PINcodeTxt")->setText("7391");
    child<QLineEdit>("newPINcodeTxt")->setText("8264");
    child<QLineEdit>("confirmPINcodeTxt")->setText("8264");
    MessageBox::setNextAnswer(QMessageBox::Ok);
    use();
    QFile log(m_card->filePath("logs.txt"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    // The log must contain the operation record, so a missing or empty log cannot pass the code
    // checks below.
    QVERIFY(text.contains("PIN operation"));
    // Every code typed in this test, plus the PUK from kSim, must be absent from the log.
    for (const char* code : {"9517", "7391", "8264", "50617283"})
        QVERIFY2(!text.contains(code), code);
}

// A new PIN typed differently in its confirmation is refused before the card: no attempt is spent.
void tst_pin::newPinMustBeConfirmed_data()
{
    QTest::addColumn<QByteArray>("sim");
    QTest::addColumn<QByteArray>("radio");
    QTest::addColumn<QString>("confirmation");
    QTest::newRow("change, confirmation differs")
        << QByteArray("pin_enabled = 1\n") << QByteArray("PINmodifyRad") << "8265";
    QTest::newRow("change, confirmation empty") << QByteArray("pin_enabled = 1\n") << QByteArray("PINmodifyRad") << "";
    // The unblock row starts with no PIN attempts left, so the PUK form applies there.
    QTest::newRow("unblock, confirmation differs")
        << QByteArray("pin_enabled = 1\npin_attempts = 0\n") << QByteArray("PINpukRad") << "1234";
}

void tst_pin::newPinMustBeConfirmed()
{
    QFETCH(QByteArray, sim);
    QFETCH(QByteArray, radio);
    QFETCH(QString, confirmation);
    open(sim);
    // The counters are read before the attempt and compared after a refresh at the end.
    const int pinLeft = m_page->pinAttempts();
    const int pukLeft = m_page->pukAttempts();
    choose(radio.constData());
    child<QLineEdit>("PINcodeTxt")->setText("0000"); // wrong: a sent change would cost an attempt
    // A wrong PUK as well, so a sent unblock would also cost an attempt.
    child<QLineEdit>("PUKcodeTxt")->setText("11111111");
    child<QLineEdit>("newPINcodeTxt")->setText("8264");
    child<QLineEdit>("confirmPINcodeTxt")->setText(confirmation);
    MessageBox::setNextAnswer(QMessageBox::Ok);
    use();
    // Only the mismatch box appears: the check stops the operation before any card call.
    QCOMPARE(MessageBox::answeredBoxes(), QStringList{"PIN|" + langText(Lang::PinConfirmMismatch, LangEnglish)});
    m_page->refresh();
    waitIdle();
    QCOMPARE(m_page->pinAttempts(), pinLeft);
    QCOMPARE(m_page->pukAttempts(), pukLeft);
}

// The page says whether the PIN lock is on, and no code stays in a field once its operation ran; the
// record keeps the operation only, and the page opens with empty fields.
void tst_pin::lockStateIsShownAndCodesAreEmptied()
{
    // PinID is set before open, so load reads it.
    m_settings.PinID = 1;
    open("pin_enabled = 0\n");
    // The page opens on the enable choice, with the code field empty and the lock label showing
    // the lock as off.
    QVERIFY(child<QRadioButton>("PINenableRad")->isChecked());
    QCOMPARE(child<QLineEdit>("PINcodeTxt")->text(), QString());
    QCOMPARE(child<QLabel>("pinLockLab")->text(), langText(Lang::PinLockOff, LangEnglish));
    child<QLineEdit>("PINcodeTxt")->setText("7391");
    MessageBox::setNextAnswer(QMessageBox::Ok);
    use();
    QCOMPARE(lastBox(), QStringLiteral("Turn the PIN on|Done."));
    QCOMPARE(child<QLabel>("pinLockLab")->text(), langText(Lang::PinLockOn, LangEnglish));
    // The code field is emptied once the operation has run.
    QCOMPARE(child<QLineEdit>("PINcodeTxt")->text(), QString());

    choose("PINmodifyRad");
    child<QLineEdit>("PINcodeTxt")->setText("7391");
    child<QLineEdit>("newPINcodeTxt")->setText("8264");
    child<QLineEdit>("confirmPINcodeTxt")->setText("8264");
    MessageBox::setNextAnswer(QMessageBox::Ok);
    use();
    QCOMPARE(lastBox(), QStringLiteral("PIN change|Done."));
    // All four code fields are empty after the change, not only those the change used.
    for (const char* field : {"PINcodeTxt", "PUKcodeTxt", "newPINcodeTxt", "confirmPINcodeTxt"})
        QVERIFY2(child<QLineEdit>(field)->text().isEmpty(), field);
    QCOMPARE(m_settings.PinID, 3);

    // A wrong PIN three times: the SIM waits for its PUK, and the page says so.
    choose("PINdisableRad");
    // left counts down 3, 2, 1. At 1 the page first asks about the last attempt, so Yes is queued
    // before the Ok for the result.
    for (int left = 3; left > 0; --left) {
        child<QLineEdit>("PINcodeTxt")->setText("0000");
        if (left == 1)
            MessageBox::setNextAnswer(QMessageBox::Yes); // the last attempt is asked for
        MessageBox::setNextAnswer(QMessageBox::Ok);
        use();
    }
    QCOMPARE(m_page->pinState(), 3);
    // After the third wrong PIN, the lock label shows the blocked text.
    QCOMPARE(child<QLabel>("pinLockLab")->text(), langText(Lang::PinLockBlocked, LangEnglish));
}

QTEST_MAIN(tst_pin)
#include "tst_pin.moc"
