#pragma once

#include <QList>
#include <QObject>
#include <QString>

// One message to send: the recipient's number and the text.
struct SendItem {
    QString number;
    QString text;
};

// The card object through which messages are sent. The card is asked first whether it can send; only then
// are all messages handed over in one write.
class SuiteCard : public QObject
{
    Q_OBJECT
public:
    explicit SuiteCard(QObject* parent = nullptr);

    // Sends on the card thread; sendDone() reports the outcome on this object's thread.
    void send(const QList<SendItem>& items);

    // The blocking steps, for the card thread: true when the card was ready and accepted the whole list.
    static bool sendNow(const QList<SendItem>& items);

signals:
    void sendDone(bool accepted);
};
