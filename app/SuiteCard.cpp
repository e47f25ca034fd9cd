/*
 * Sends a batch of messages from the card thread, after checking that the card is ready, and
 * reports through sendDone whether the card accepted them.
 */
#include "SuiteCard.h"

#include "Card.h"
#include "CardThread.h"

SuiteCard::SuiteCard(QObject* parent) : QObject(parent) {}

void SuiteCard::send(const QList<SendItem>& items)
{
    // The bool goes through CardThread's int result as 1 or 0 and is turned back into a bool for
    // sendDone.
    CardThread::instance().run(
        this, [items] { return sendNow(items) ? 1 : 0; }, [this](int accepted) { emit sendDone(accepted == 1); });
}

bool SuiteCard::sendNow(const QList<SendItem>& items)
{
    Card& card = Card::instance();
    const CardReply<bool> ready = card.readyToSend();
    if (!ready.ok() || !ready.value)
        return false;
    QList<OutgoingMessage> messages;
    messages.reserve(items.size());
    for (const SendItem& item : items)
        messages.append({item.number, item.text});
    return card.send(messages).ok();
}
