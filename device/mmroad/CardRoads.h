#pragma once

#include "Card.h"

#include <QDBusConnection>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class ModemManagerCard;

// How the program reaches the card: AppSetting.ini's [Card] access ("automatic", "modemmanager", "direct").
enum class CardAccess { Automatic, ModemManager, Direct };
// The road in use.
enum class CardRoad { Undecided, Direct, ModemManager };

CardAccess parseCardAccess(const QString& text);
QString cardAccessText(CardAccess access);
// The road the program's card (Card::instance()) takes, in the user's language; empty when that card is not
// the program's choice of roads (a test's card).
QString programRoadText();

// The program's card: the direct road (AT commands on the card's own ports, pppd) or the ModemManager road
// (ModemManager's D-Bus API, NetworkManager for the link), as the access setting says. Automatic takes
// ModemManager when it runs on the system bus and manages a card, else the direct road, which asks
// ModemManager to let go of the card. The choice is made at the first call and made again when the card is
// released (it came or went), never while a link stands.
class CardRoads final : public Card
{
    Q_OBJECT
public:
    using BusSource = std::function<QDBusConnection()>;
    // `direct` is not owned; `bus` gives the system bus (asked on the card thread, at the first look).
    CardRoads(Card& direct, CardAccess access, BusSource bus = {}, QObject* parent = nullptr);
    ~CardRoads() override;

    // Changes the access; false, and nothing changes, while a link stands. The road is chosen anew at the
    // next call.
    bool setAccess(CardAccess access);
    CardAccess access() const { return m_access.load(); }
    CardRoad road() const { return m_road.load(); }

    CardReply<QList<CardMessage>> messages() override { return current().messages(); }
    CardReply<CardArrivals> arrivals() override { return current().arrivals(); }
    int deleteMessage(const CardMessage& message) override { return current().deleteMessage(message); }
    int storeMessage(const CardMessage& message) override { return current().storeMessage(message); }
    CardReply<QList<int>> send(const QList<OutgoingMessage>& messages) override { return current().send(messages); }
    CardReply<bool> readyToSend() override { return current().readyToSend(); }
    int setDeliveryReports(bool on) override { return current().setDeliveryReports(on); }
    CardReply<int> validity() override { return current().validity(); }
    int setValidity(int validity) override { return current().setValidity(validity); }
    CardReply<QString> serviceCentre() override { return current().serviceCentre(); }
    int setServiceCentre(const QString& number) override { return current().setServiceCentre(number); }
    CardReply<CardState> state() override { return current().state(); }
    CardReply<PinRequest> pinRequest() override { return current().pinRequest(); }
    CardReply<PinAttempts> pinAttempts() override { return current().pinAttempts(); }
    int enterPin(const QString& pin) override { return current().enterPin(pin); }
    int changePin(const QString& oldPin, const QString& newPin) override { return current().changePin(oldPin, newPin); }
    int unblockPin(const QString& puk, const QString& newPin) override { return current().unblockPin(puk, newPin); }
    int setPinRequest(bool on, const QString& pin) override { return current().setPinRequest(on, pin); }
    CardReply<QList<SimContact>> simContacts() override { return current().simContacts(); }
    CardReply<SimContactLimits> simContactLimits() override { return current().simContactLimits(); }
    int writeSimContact(const SimContact& contact) override { return current().writeSimContact(contact); }
    int deleteSimContact(int position) override { return current().deleteSimContact(position); }
    CardReply<CardIdentity> identity() override { return current().identity(); }
    CardReply<CardSignal> signalQuality() override { return current().signalQuality(); }
    CardReply<CardRegistration> registration() override { return current().registration(); }
    CardReply<QString> networkNumeric() override { return current().networkNumeric(); }
    CardReply<QList<CardOperator>> scanNetworks() override { return current().scanNetworks(); }
    int selectNetwork(int id) override { return current().selectNetwork(id); }
    int selectFrequency(int frequency) override { return current().selectFrequency(frequency); }
    int selectNetworkAutomatically() override { return current().selectNetworkAutomatically(); }
    CardReply<UssdAnswer> ussd(const QString& request) override { return current().ussd(request); }
    int cancelUssd() override { return current().cancelUssd(); }
    int dial(const ConnectionProfile& profile, const QString& number) override
    {
        return current().dial(profile, number);
    }
    int hangUp() override { return current().hangUp(); }
    bool isLinkUp() override;
    QString linkInterface() override;
    void cancel(bool endLink) override;
    void release() override;

private:
    // The road of the calls: chosen now if it is not yet.
    Card& current();
    Card* decided() const;
    ModemManagerCard& modemManager();
    void relay(Card* from);

    Card& m_direct;
    BusSource m_bus;
    std::mutex m_mutex; // guards the choice and the making of the ModemManager road
    std::unique_ptr<ModemManagerCard> m_mm;
    std::atomic<CardAccess> m_access;
    std::atomic<CardRoad> m_road{CardRoad::Undecided};
};
