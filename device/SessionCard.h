#pragma once

#include "Card.h"
#include "CardEvent.h"
#include "CardPorts.h"

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

class CardHost;
class CardSession;

// The card on this machine's ports: each call runs the typed session call on the card host, which opens
// the card when needed and watches it between calls. Hanging up and the link's state are the dialler's,
// card or no card.
//
// It owns a host of its own rather than going through DevCommand: the C adapter turns every answer into
// records and UTF-16 pools valid until the next call and deletes messages by record pointer, which would
// only be turned back into types here, and it knows no storage or index of what the card announced. The
// price is that DevCommand's host and this one must never both open the card in one process: the program
// uses this object alone, and DevCommand is for outside callers.
class SessionCard final : public Card
{
    Q_OBJECT
public:
    // Where the card is: DEV_OK with `ports` filled, or the fault (DEV_ERR_NO_CARD). Asked on the card
    // thread at each opening of the card.
    using PortSource = std::function<int(CardPorts* ports)>;
    explicit SessionCard(PortSource ports, QObject* parent = nullptr);
    ~SessionCard() override;

    CardReply<QList<CardMessage>> messages() override;
    CardReply<CardArrivals> arrivals() override;
    int deleteMessage(const CardMessage& message) override;
    int storeMessage(const CardMessage& message) override;
    CardReply<QList<int>> send(const QList<OutgoingMessage>& messages) override;
    CardReply<bool> readyToSend() override;
    int setDeliveryReports(bool on) override;
    CardReply<int> validity() override;
    int setValidity(int validity) override;
    CardReply<QString> serviceCentre() override;
    int setServiceCentre(const QString& number) override;

    CardReply<CardState> state() override;
    CardReply<PinRequest> pinRequest() override;
    CardReply<PinAttempts> pinAttempts() override;
    int enterPin(const QString& pin) override;
    int changePin(const QString& oldPin, const QString& newPin) override;
    int unblockPin(const QString& puk, const QString& newPin) override;
    int setPinRequest(bool on, const QString& pin) override;
    CardReply<QList<SimContact>> simContacts() override;
    CardReply<SimContactLimits> simContactLimits() override;
    int writeSimContact(const SimContact& contact) override;
    int deleteSimContact(int position) override;

    CardReply<CardIdentity> identity() override;
    CardReply<CardSignal> signalQuality() override;
    CardReply<CardRegistration> registration() override;
    CardReply<QString> networkNumeric() override;
    CardReply<QList<CardOperator>> scanNetworks() override;
    int selectNetwork(int id) override;
    int selectFrequency(int frequency) override;
    int selectNetworkAutomatically() override;
    CardReply<UssdAnswer> ussd(const QString& request) override;
    int cancelUssd() override;

    int dial(const ConnectionProfile& profile, const QString& number) override;
    int hangUp() override;
    bool isLinkUp() override;

    void cancel(bool endLink) override;
    void release() override;

    // The port source of the process-wide card (Card::instance()): the program installs its rule (the
    // settings' ports, the USB discovery) at start. Until then, and after `source` is null, only the
    // environment names the card (chooseCardPorts with nothing named and no discovery). Asked anew at each
    // opening, so it may be installed or changed while the card object exists.
    static void setPortSource(PortSource source);

private:
    // Runs `call` on the session; a card that cannot be opened answers its fault with an empty value.
    template <typename Call> auto onSession(Call call)
    {
        using Reply = std::invoke_result_t<Call, CardSession&>;
        if constexpr (std::is_same_v<Reply, int>) {
            return run(std::function<int(CardSession&)>(call));
        } else {
            Reply reply;
            reply.result = run([&](CardSession& s) {
                reply = call(s);
                return reply.result;
            });
            return reply;
        }
    }
    int run(const std::function<int(CardSession&)>& call);
    void hand(const CardEvent& event);
    void emitEvent(const CardEvent& event);
    void handLinkDown();

    std::unique_ptr<CardHost> m_host;
    int m_linkDownToken = 0;
};
