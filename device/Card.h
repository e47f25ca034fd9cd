#pragma once

#include "CardTypes.h"
#include "ConnectionProfile.h"

#include <QObject>

// The card, as the program sees it: every call the card answers, typed, and signals for what the card
// announces on its own. The calls block until the card answers (a dial or a network scan for a minute), so
// they run on the card thread (CardThread::run), never on the GUI thread; the signals come on the GUI
// thread. Errors are the card library's result codes, which devResultText puts into the user's language.
//
// The program holds one card object (Card::instance()); the road behind it (the card's own ports with AT
// commands and pppd, or another service) is the implementation's business. Tests install a fake.
class Card : public QObject
{
    Q_OBJECT
public:
    // The process-wide card: the installed one, else the card on this machine's ports.
    static Card& instance();
    // Installs `card` (not owned) as the process-wide card; null goes back to the real one.
    static void install(Card* card);

    // ---- Messages ----
    // Every message in the card's storage (+CMGL), long messages joined; parts still missing stay unlisted.
    virtual CardReply<QList<CardMessage>> messages() = 0;
    // The messages and status reports announced since the last call (+CMTI, +CDSI), each read by its index.
    virtual CardReply<CardArrivals> arrivals() = 0;
    // Deletes every part of `message` (its storage and indexes).
    virtual int deleteMessage(const CardMessage& message) = 0;
    // Puts `message` into the card's storage (+CMGW): a received one as the network delivered it, a sent or
    // unsent one as a submit; a half-written long message is taken back.
    virtual int storeMessage(const CardMessage& message) = 0;
    // Sends each message; the value holds, per message, the reference (TP-MR) of its last part, or -1 for a
    // message not sent. The result is the first failure.
    virtual CardReply<QList<int>> send(const QList<OutgoingMessage>& messages) = 0;
    // Whether the card can send now: SIM unlocked and registered in some domain.
    virtual CardReply<bool> readyToSend() = 0;
    virtual int setDeliveryReports(bool on) = 0;
    // The relative validity period (0..255, -1 none) later messages carry.
    virtual CardReply<int> validity() = 0;
    virtual int setValidity(int validity) = 0;
    virtual CardReply<QString> serviceCentre() = 0;
    virtual int setServiceCentre(const QString& number) = 0;

    // ---- SIM ----
    // Whether a card answers and what its SIM waits for: DEV_ERR_NO_CARD when none is found.
    virtual CardReply<CardState> state() = 0;
    virtual CardReply<PinRequest> pinRequest() = 0;
    virtual CardReply<PinAttempts> pinAttempts() = 0;
    virtual int enterPin(const QString& pin) = 0;
    virtual int changePin(const QString& oldPin, const QString& newPin) = 0;
    virtual int unblockPin(const QString& puk, const QString& newPin) = 0;
    virtual int setPinRequest(bool on, const QString& pin) = 0;
    virtual CardReply<QList<SimContact>> simContacts() = 0;
    virtual CardReply<SimContactLimits> simContactLimits() = 0;
    virtual int writeSimContact(const SimContact& contact) = 0;
    virtual int deleteSimContact(int position) = 0;

    // ---- Network ----
    virtual CardReply<CardIdentity> identity() = 0;
    virtual CardReply<CardSignal> signalQuality() = 0;
    virtual CardReply<CardRegistration> registration() = 0;
    // The registered network's MCC and MNC ("26201"); DEV_CME_NO_NETWORK while on none.
    virtual CardReply<QString> networkNumeric() = 0;
    virtual CardReply<QList<CardOperator>> scanNetworks() = 0;
    // Registers on the network `id` (MCC and MNC as a number), and, where the card knows them, on a band.
    virtual int selectNetwork(int id) = 0;
    virtual int selectFrequency(int frequency) = 0;
    virtual int selectNetworkAutomatically() = 0;
    // Sends a USSD request, or the answer to a network's question (status 1), and waits for the network.
    virtual CardReply<UssdAnswer> ussd(const QString& request) = 0;
    // Ends the USSD session the network holds open (+CUSD=2): a menu the user leaves.
    virtual int cancelUssd() = 0;

    // ---- Data link ----
    // Brings the data link up with `profile` (its APN looked up for the SIM when it asks so) and `number`
    // ("*99#"); returns when the link is up or failed.
    virtual int dial(const ConnectionProfile& profile, const QString& number) = 0;
    virtual int hangUp() = 0;
    virtual bool isLinkUp() = 0;
    // The network interface the link runs on when the road knows it ("wwan0"); empty: the dial-up interface
    // the traffic meter finds itself (pppd's).
    virtual QString linkInterface() { return {}; }

    // ---- Any thread ----
    // Abandons the work under way (a dial, a scan, a USSD request); with `endLink` a standing link ends too.
    virtual void cancel(bool endLink) = 0;
    // Closes the card's ports: a card came or went, and the next call looks for it anew.
    virtual void release() = 0;

signals:
    // The card stored a message (+CMTI) or a status report (+CDSI) at `index` of `storage`; for a message
    // delivered straight to the program (+CMT, +CDS) the index is -1. arrivals() reads them.
    void messageArrived(CardStorage storage, int index);
    void statusReportArrived(CardStorage storage, int index);
    // Registration, operator or access technology changed (+CREG, +CGREG, +CEREG and vendor forms).
    void registrationChanged();
    // The signal the card reported (+CSQ forms, +CIEV), 0..31, or 99 when it only said it changed.
    void signalChanged(int rssi);
    void simStateChanged();
    void linkUp();
    // The data link went down without a hang-up (pppd ended: the network dropped it, the card was pulled).
    void linkDown();
    // The card's control port went away.
    void cardGone();
    // The network sent a USSD message of its own (+CUSD outside a request): status 1 asks for an answer.
    void ussdArrived(const UssdAnswer& message);

protected:
    explicit Card(QObject* parent = nullptr) : QObject(parent) {}
};
