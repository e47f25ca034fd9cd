#pragma once

#include "Card.h"
#include "NetworkManagerLink.h"

#include <QDBusConnection>
#include <QMutex>
#include <QVariantMap>

#include <atomic>

class QDBusMessage;

// The card as ModemManager offers it over D-Bus (org.freedesktop.ModemManager1, as in ModemManager 1.20):
// ModemManager owns the card's ports and speaks whatever the card speaks (AT, QMI, MBIM); this road asks it for
// states, messages, USSD, the PIN and the network, and learns what changes from its signals, never by asking
// again. The data link goes through NetworkManager. What ModemManager does not offer (the SIM phone book, the
// band, the service centre as the card holds it) answers DEV_ERR_NOT_ON_MODEMMANAGER.
//
// The calls block (the card thread); the signals come on this object's thread (the GUI thread).
class ModemManagerCard final : public Card
{
    Q_OBJECT
public:
    explicit ModemManagerCard(QDBusConnection bus, QObject* parent = nullptr);
    ~ModemManagerCard() override;

    // Subscribes to ModemManager's and NetworkManager's signals; once, on this object's thread.
    void listen();
    // Whether ModemManager runs on `bus` and manages a modem now.
    static bool managesModem(const QDBusConnection& bus);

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
    QString linkInterface() override;

    void cancel(bool endLink) override;
    void release() override;

private slots:
    void onPropertiesChanged(const QDBusMessage& message);
    void onMessageAdded(const QDBusMessage& message);
    void onObjectsChanged(const QDBusMessage& message);

private:
    // The modem's object path, found once and kept until release(); empty: DEV_ERR_NO_CARD in `result`.
    QString modem(int* result);
    QString simPath(int* result);
    int call(const QString& path, const QString& iface, const QString& method, const QVariantList& args,
             QVariantList* out = nullptr, int timeoutMs = -1);
    int properties(const QString& path, const QString& iface, QVariantMap* out);
    CardReply<QVariantMap> modemProperties(const QString& iface);
    bool readMessage(const QVariantMap& sms, int number, CardMessage* message) const;
    int deleteSms(const QString& sms);
    void queueArrival(int number);
    void enable(const QString& path);

    QDBusConnection m_bus;
    NetworkManagerLink m_link;
    mutable QMutex m_mutex;
    QString m_modem;
    QList<int> m_arrived; // SMS objects announced and not yet read (their path numbers)
    QList<int> m_reports; // sent messages whose delivery state changed
    int m_reportedRssi = 99;
    bool m_registrationReported = false;
    bool m_deliveryReports = false;
    int m_validity = -1;
    QString m_serviceCentre;
    bool m_enableAsked = false;
    int m_modemState = 0; // the last State seen (MMModemState), unknown until read
    std::atomic<bool> m_ussdBusy{false};
};
