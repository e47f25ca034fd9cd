#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

// Asks for the SIM's code when the card reports its SIM locked: the PIN, or, once the PIN is blocked, the
// PUK and a new PIN, with the attempts left. A code is sent once, when the user presses OK; a wrong one
// clears the fields and shows the attempts left, and nothing is ever tried again on the user's behalf.
class PinPrompt : public QDialog
{
    Q_OBJECT
public:
    enum class Kind { Pin, Puk };

    // `attemptsLeft` below zero when the card does not tell.
    PinPrompt(Kind kind, int attemptsLeft, QWidget* parent = nullptr);

    // Sends the code on the card thread: "PIN", or "PUK,new PIN". Returns the card library's result and
    // the attempts left afterwards (below zero when unknown). Tests replace it.
    struct Outcome {
        int result = 0;
        int attemptsLeft = -1;
    };
    std::function<Outcome(Kind kind, const QByteArray& code)> sender;

    Kind kind() const { return m_kind; }

    // The card's side of sending a code; the default sender.
    static Outcome sendToCard(Kind kind, const QByteArray& code);
    // The attempts left for the kind of code, read from the card (card thread); below zero when unknown.
    static int attemptsOnCard(Kind kind);

signals:
    // The card took the code: the SIM is open.
    void unlocked();

private:
    void submit();
    void finished(const Outcome& outcome);
    QString checkFields() const;
    void setBusy(bool busy);

    Kind m_kind;
    bool m_busy = false;
    QLabel* m_text = nullptr;
    QLabel* m_error = nullptr;
    QLineEdit* m_code = nullptr;
    QLineEdit* m_newPin = nullptr;
    QLineEdit* m_confirm = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};
