#pragma once

#include "AtChannel.h"
#include "AtReplies.h"
#include "DevText.h"
#include "SmsSubmit.h"
#include "devcommand.h"

#include <QByteArray>
#include <QString>

#include <utility>

struct DialProfile;

// The DevCommand commands on one card: each command becomes its AT commands on the channel, and the
// replies become records and result codes. One session per opened control port; the caller runs one
// command at a time. A PIN or PUK is sent only when a command carries it, never again on its own, and
// never written to the log.
class CardSession
{
public:
    struct Options {
        QString modemPort;
        int firstReference = -1; // concatenation reference of the first long message; -1 picks one
    };

    CardSession(Transport& transport, Options options, AtChannel::Clock clock = {});

    int read(int cmd, void* a, void* b);
    int write(int cmd, void* a, int b);
    int systemSetting(int cmd, void* arg);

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
    AtChannel& channel() { return m_channel; }

private:
    void lookUpApn(DialProfile& profile, const QString& preferred);
    int start();
    static QByteArray routingCommand(bool reports);
    AtReply at(const QByteArray& command, int deadlineMs = AtDeadline::Default, bool okOptional = false);
    int useCharset(const QByteArray& charset);
    std::optional<SimLock> simLock(int* result);
    QString manufacturer();
    void onUnsolicited(const QByteArray& line, const QByteArray& pdu);

    // Messages (CardSms.cpp)
    int usePduMode();
    int readMessages(DevMessageRecord** records, int* count);
    int readAnnounced(DevMessageRecord** records, int* count);
    int sendMessages(const DevMessageRecord* records, int count);
    int sendParts(const QList<SubmitPart>& parts, int32_t* reference);
    int deleteMessage(const DevMessageRecord* record);
    int storeMessage(const DevMessageRecord* record);
    int setReports(bool on);
    int setValidity(const int* validity);
    int readServiceCentre(const DevChar** number);
    int writeServiceCentre(const DevChar* number);
    int readNotifications(DevNotificationRecord* record);
    void readAnnouncedReports();
    int readCardState(DevCardStateRecord* record);

    // SIM (CardSim.cpp)
    int enterPin(const char* text);
    int pinState(int* state);
    int attempts(bool puk, char** text);
    int setPinRequest(bool on, const char* pin);
    int selectSimPhonebook();
    int readPhonebook(DevPhonebookRecord** records, int* count);
    int readPhonebookInfo(DevPhonebookInfoRecord* info);
    int writePhonebookEntry(const DevPhonebookRecord* record);
    int deletePhonebookEntry(const DevSimEntryRecord* record);

    // Network (CardNetwork.cpp)
    void startRegistrationReports();
    Domains readDomains();
    int setNetworkId(const int* id);
    int setFrequency(const int* value);
    int setNetworkAuto();
    int readyToSend(int* ready);
    int readIdentity(DevIdentityRecord* record);
    int readSignal(DevSignalRecord* record);
    int readRegistration(DevRegistrationRecord* record);
    int readNetworkNumeric(const DevChar** numeric);
    int scanNetworks(DevOperatorRecord** records, int* count);
    int sendUssd(DevUssdRecord* record);

    // Data connection (CardDial.cpp)
    int dial(const DevDialRecord* record);

    AtChannel m_channel;
    Options m_options;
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
    DevNotificationRecord m_notifications{0, 0, -1, -1};
    QList<int> m_announcedMessages; // +CMTI indexes not read yet
    QList<int> m_announcedReports;  // +CDSI indexes not read yet
    QList<CmglEntry> m_heldParts;   // parts of long messages read by index whose other parts have not come
    int m_announcements = 0;
    int m_reportedRssi = 99;
    bool m_registrationReported = false;
};

// Helpers shared by the command files.
// The digits of a PIN or PUK as the user typed them (Latin-1), or nullopt when they are not 4 to 8 digits.
std::optional<QByteArray> pinDigits(QByteArrayView text);
// A number fit to go inside an AT string: '+' first at most, then digits, '*' and '#'.
bool isDialString(const QString& number);
// The card error that says which code a locked SIM waits for; DEV_OK for a ready one.
int simLockResult(SimLock lock);
