#pragma once

#include "CardTypes.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

// Service codes (USSD): the user sends a code such as *100# and reads the network's answers as a
// conversation; an answer that asks for more (a menu) is answered in the same field, and what the network
// sends on its own shows here too. The codes used before are offered again, newest first. The card work runs
// on the card thread; the window never waits for it.
class UssdWindow : public QDialog
{
    Q_OBJECT
public:
    // `codes` are the codes remembered, newest first; `remember` is told the new list after each send.
    explicit UssdWindow(const QStringList& codes, std::function<void(const QStringList&)> remember,
                        QWidget* parent = nullptr);

    // The codes offered, newest first, at most MaxCodes.
    static constexpr int MaxCodes = 10;
    QStringList codes() const { return m_codes; }
    bool isWaiting() const { return m_waiting; }
    bool sessionOpen() const { return m_sessionOpen; }

public slots:
    void sendCode();
    void endSession();
    // A message the network sent on its own.
    void networkMessage(const UssdAnswer& message);

protected:
    void changeEvent(QEvent* event) override;

private:
    void answered(int result, const UssdAnswer& answer);
    void addLine(const QString& text);
    void setWaiting(bool waiting);
    void showAnswer(const UssdAnswer& answer);
    void retranslate();

    QLabel* m_prompt;
    QComboBox* m_code;
    QListWidget* m_conversation;
    QLabel* m_note;
    QPushButton* m_send;
    QPushButton* m_end;
    QPushButton* m_close;
    QStringList m_codes;
    std::function<void(const QStringList&)> m_remember;
    bool m_waiting = false;
    bool m_sessionOpen = false; // the network's last answer asked for more
};
