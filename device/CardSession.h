#pragma once

#include "AtChannel.h"
#include "AtReplies.h"
#include "CardEvent.h"
#include "CardTypes.h"
#include "ConnectionProfile.h"
#include "SmsPdu.h"
#include "SmsSubmit.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <functional>
#include <utility>

// What the card announced since the last look (DEV_READ_NOTIFICATIONS counts).
struct CardNotifications {
    int newMessages = 0;          // +CMTI / +CMT
    int statusReports = 0;        // +CDS / +CDSI
    int lastReportReference = -1; // TP-MR of the last status report, -1 none
    int lastReportStatus = -1;    // its TP-ST
};

// The card's commands on one opened control port: each call becomes its AT commands on the channel, and the
// replies become typed values and result codes (devcommand.h). The caller runs one call at a time. A PIN or
// PUK is sent only when a call carries it, never again on its own, and never written to the log.
class CardSession
{
public:
    struct Options {
        QString modemPort;
        int firstReference = -1; // concatenation reference of the first long message; -1 picks one
    };
    using EventHandler = std::function<void(const CardEvent&)>;

    CardSession(Transport& transport, Options options, AtChannel::Clock clock = {});

    // ---- Messages (CardSms.cpp) ----
    CardReply<QList<CardMessage>> messages();
    // The messages announced with +CMTI since the last call, each read by its index (+CMGR); the C form of
    // DEV_READ_ANNOUNCED_MESSAGES.
    CardReply<QList<CardMessage>> announcedMessages();
    // announcedMessages(), less the messages handed out before at the same index, and every status report
    // announced since the last call.
    CardReply<CardArrivals> arrivals();
    int deleteMessage(const CardMessage& message);
    int storeMessage(const CardMessage& message);
    // The value holds one reference per message, -1 for a message not sent, whatever the result.
    CardReply<QList<int>> send(const QList<OutgoingMessage>& messages);
    int setDeliveryReports(bool on);
    CardReply<int> validity();
    int setValidity(int validity);
    CardReply<QString> serviceCentre();
    int setServiceCentre(const QString& number);
    CardReply<CardNotifications> notifications();

    // ---- SIM (CardSim.cpp) ----
    CardReply<CardState> state();
    CardReply<PinRequest> pinRequest();
    // The PIN count is required; the PUK count comes where the same reply gives it.
    CardReply<PinAttempts> pinAttempts();
    // One count, required (DEV_GET_PIN_ATTEMPTS / DEV_GET_PUK_ATTEMPTS).
    CardReply<int> attemptsLeft(bool puk);
    int enterPin(const QString& pin);
    int changePin(const QString& oldPin, const QString& newPin);
    int unblockPin(const QString& puk, const QString& newPin);
    // Two codes told apart by what the SIM waits for (DEV_SET_PIN "a,b"): the PUK and a new PIN when it
    // asks for the PUK, else the old and the new PIN.
    int unblockOrChangePin(const QString& first, const QString& second);
    int setPinRequest(bool on, const QString& pin);
    CardReply<QList<SimContact>> simContacts();
    CardReply<SimContactLimits> simContactLimits();
    int writeSimContact(const SimContact& contact);
    int deleteSimContact(int position);

    // ---- Network (CardNetwork.cpp) ----
    CardReply<bool> readyToSend();
    CardReply<CardIdentity> identity();
    CardReply<CardSignal> signalQuality();
    CardReply<CardRegistration> registration();
    CardReply<QString> networkNumeric();
    CardReply<QList<CardOperator>> scanNetworks();
    int selectNetwork(int id);
    int selectFrequency(int frequency);
    int selectNetworkAutomatically();
    CardReply<UssdAnswer> ussd(const QString& request);
    int cancelUssd();

    // ---- Data connection (CardDial.cpp) ----
    int dial(const ConnectionProfile& profile, const QString& number);

    // The registration of each domain, as one read found it.
    struct Domains {
        std::optional<Registration> circuit; // +CREG
        std::optional<Registration> packet;  // +CGREG
        std::optional<Registration> eps;     // +CEREG
        int result = DEV_OK;                 // the failure when no domain could be read
    };

    bool isGone() const { return m_channel.isGone(); }
    // What the card announced on its own since the last call (DEV_ANNOUNCED_ bits); the call clears them.
    int takeAnnouncements() { return std::exchange(m_announcements, 0); }
    // Called for each announcement as the channel takes it in, on the thread running the session.
    void setEventHandler(EventHandler handler) { m_eventHandler = std::move(handler); }
    AtChannel& channel() { return m_channel; }

private:
    enum class CodeUse { Enter, Change, Unblock, ByLock };
    static constexpr qsizetype MaxKeptReports = 256;

    ConnectionProfile resolvedProfile(const ConnectionProfile& profile);
    void lookUpApn(ConnectionProfile& profile, const QString& preferred);
    int start();
    static QByteArray routingCommand(bool reports);
    AtReply at(const QByteArray& command, int deadlineMs = AtDeadline::Default, bool okOptional = false);
    int useCharset(const QByteArray& charset);
    std::optional<SimLock> simLock(int* result);
    QString manufacturer();
    void onUnsolicited(const QByteArray& line, const QByteArray& pdu);
    void onMessageAnnounced(const QByteArray& line);
    void onReportAnnounced(const QByteArray& line, const QByteArray& pdu);
    void raise(CardEvent::Kind kind, CardStorage storage = CardStorage::Other, int index = -1, int rssi = 99);
    void raise(const CardEvent& event);
    void takeStatusReport(const SmsPdu& report);

    // Messages (CardSms.cpp)
    int usePduMode();
    CardReply<QList<CardMessage>> readAnnounced(bool skipDelivered);
    int sendParts(const QList<SubmitPart>& parts, int* reference);
    int writeParts(const QList<SubmitPart>& parts, int stat);
    void readAnnouncedReports();

    // SIM (CardSim.cpp)
    int useCodes(const QString& first, const QString& second, CodeUse use);
    CardReply<PinAttempts> readAttempts(bool needPuk);
    int selectSimPhonebook();
    CardReply<IndexRange> phonebookRange();

    // Network (CardNetwork.cpp)
    void startRegistrationReports();
    Domains readDomains();

    AtChannel m_channel;
    Options m_options;
    EventHandler m_eventHandler;
    bool m_started = false;
    bool m_packetDomain = true; // the card takes +CGREG
    bool m_epsDomain = true;    // the card takes +CEREG (LTE)
    QByteArray m_charset;
    bool m_pduMode = false;
    bool m_listKeepsStatus = true; // until the card refuses +CMGL=<stat>,1
    QString m_manufacturer;
    bool m_reportsOn = false;
    int m_validity = -1;
    int m_nextReference = 0;
    CardNotifications m_notifications;
    QList<int> m_announcedMessages;    // +CMTI indexes not read yet
    QList<int> m_announcedReports;     // +CDSI indexes not read yet
    QList<CmglEntry> m_heldParts;      // parts of long messages read by index whose other parts have not come
    QMap<int, QByteArray> m_delivered; // PDU of each part arrivals() handed out, by index, until deleted
    QList<CardStatusReport> m_reports; // status reports not taken by arrivals() yet
    int m_announcements = 0;
    int m_reportedRssi = 99;
    bool m_ussdWaiting = false; // a request of ours waits for its +CUSD: the code is its answer
    bool m_registrationReported = false;
};

// Helpers shared by the command files.
// The digits of a PIN or PUK as the user typed them (Latin-1), or nullopt when they are not 4 to 8 digits.
std::optional<QByteArray> pinDigits(QByteArrayView text);
// A number fit to go inside an AT string: '+' first at most, then digits, '*' and '#'.
bool isDialString(const QString& number);
// The card error that says which code a locked SIM waits for; DEV_OK for a ready one.
int simLockResult(SimLock lock);
