#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// One message slot of the card's storage: the 27.005 PDU-mode status (0 unread, 1 read, 2 unsent, 3 sent)
// and the PDU as hex, with its SMSC field.
struct SimMessage {
    int index = 0;
    int stat = 0;
    QByteArray pdu;
};

struct SimContact {
    int index = 0;
    QString number;
    int type = 129;
    QString name;
};

// An operator as +COPS=? lists it: status 1 available, 2 current, 3 forbidden; act 0 GSM, 2 UTRAN.
struct SimOperator {
    QString numeric;
    QString longName;
    QString shortName;
    int status = 1;
    int act = 2;
};

// A packet data context (+CGDCONT) and whether it is active (+CGACT, or a dial on the modem port).
struct SimContext {
    QString type = QStringLiteral("IP");
    QString apn;
    bool active = false;
};

// What a command produced: information lines, then one final result (empty when the card says nothing
// more, e.g. after the "> " prompt). `delayMs` holds the whole reply back, as a network scan does.
struct SimReply {
    QList<QByteArray> lines;
    QByteArray final = "OK";
    bool prompt = false;
    int delayMs = 0;
};

// Behaviours of real cards that depart from the common case, switched on by a scenario to try a client
// against them.
struct SimQuirks {
    bool emptyStoreError = false;  // +CMGL of an empty store answers +CMS ERROR: 321
    bool reportModeOne = false;    // powers up in +CREG/+CGREG report mode 1 and reports with every query
    bool copsWithoutName = false;  // +COPS? gives no name until +COPS=3,<format> chose one
    bool bareAtError = false;      // a bare AT answers ERROR
    bool cpinrWithoutPuk = false;  // +CPINR lists the PIN alone
    bool ussdNotSupported = false; // every USSD request ends in +CUSD: 4
    bool ussdTimeout = false;      // every USSD request ends in +CUSD: 5 (the network did not answer)
    bool cmglWithoutMode = false;  // +CMGL takes <stat> alone: a <mode> answers +CMS ERROR: 304
    bool announcesNothing = false; // a new message is stored without +CMTI, whatever +CNMI asked for
    bool storesReports = false;    // a status report is stored and announced with +CDSI, whatever +CNMI asked for
};

// An argument without its surrounding quotes.
QString unquote(const QByteArray& arg);

// The V.250 basic commands of one command line without its "AT" ("E0 V1", "X4&C1"), in upper case: a
// letter, or "&" and a letter, with an optional number, or S<n>=<value>. Nothing when the text holds
// anything else (an extended command or a malformed one).
std::optional<QList<QByteArray>> basicCommands(const QByteArray& text);

// The name bytes of EF_SPN (3GPP TS 31.102 4.2.12): 16 bytes in the GSM default alphabet, or in UCS2 after
// 0x80, padded with FF. Nothing when the name does not fit.
std::optional<QByteArray> encodeSpnName(const QString& name);

// The state of a data card and its SIM, and how it answers AT commands (3GPP TS 27.007 / 27.005).
class SimCard : public QObject
{
    Q_OBJECT
public:
    enum class SimState { Ready, NeedPin, NeedPuk, Blocked };

    SimCard();

    // Identity
    QString manufacturer = QStringLiteral("QEL");
    QString model = QStringLiteral("QEL H21 HSPA USB Modem");
    QString revision = QStringLiteral("11.608.13.02.00");
    QString imei = QStringLiteral("356938035643809");
    QString imsi = QStringLiteral("460001234567890");
    QString ownNumber = QStringLiteral("+8613912345678");
    QString smsc = QStringLiteral("+8613800100500");
    int signal = 22; // +CSQ rssi, 0..31

    // SIM
    QString pin = QStringLiteral("1234");
    QString puk = QStringLiteral("12345678");
    bool pinEnabled = false;
    int pinLeft = 3;
    int pukLeft = 10;
    int busySeconds = 0; // the SIM answers "SIM busy" for this long after power-up
    // Elementary files read through +CRSM (3GPP TS 51.011 / 31.102): EF_ICCID, EF_SPN, EF_ECC.
    QString iccid = QStringLiteral("89860012345678901234");
    QString spn = QStringLiteral("Kelmora Mobile");
    QStringList emergencyNumbers = {QStringLiteral("112"), QStringLiteral("911")};
    SimState simState = SimState::Ready;

    // Storage and phone book
    QList<SimMessage> messages;
    int storageSize = 50;
    QList<SimContact> contacts;
    int phonebookSize = 250;

    // Network
    QList<SimOperator> operators;
    int registration = 1; // +CREG stat: 0 none, 1 home, 2 searching, 3 denied, 5 roaming
    int scanMs = 2000;
    QString apn = QStringLiteral("cmnet"); // context 1 at power-up
    QString ussdReply = QStringLiteral("Your balance is 12.50 CNY.");
    bool ussdUcs2 = false;
    // Answers for particular requests, a menu's choices among them: the status (1 asks for more) and the text.
    QMap<QString, std::pair<int, QString>> ussdReplies;
    // Sends a USSD message of the network's own (+CUSD: <status>,...), as a network-initiated one comes.
    void ussdFromNetwork(int status, const QString& text);
    int frequency = 0;

    // Timing of what the network sends back
    int deliverMs = 400;
    int reportMs = 1200;

    SimQuirks quirks;

    // Dialling on the modem port: what ATD*99# answers.
    QByteArray dialResult = "CONNECT 7200000";

    // Called once the scenario is loaded: the SIM asks for its PIN when the request is on.
    void powerUp();

    // The modem port dialled context `cid` (ATD*99***<cid>#): false when that context is not defined.
    bool dialled(int cid);
    // The data call ended on the modem port (ATH, or the network dropped it): its context is inactive.
    void callEnded(const QByteArray& cause);

    // Executes one command (the text after "AT", e.g. "+CPIN?" or "E0") of a port.
    SimReply execute(const QByteArray& command);
    // The PDU typed after the "> " prompt of +CMGS / +CMGW (without Ctrl-Z).
    SimReply finishPrompt(const QByteArray& pdu);
    // A message arriving from the network: stored unread, announced with +CMTI.
    void receive(const QByteArray& pduHex);
    // +CMTI for the message at `index` once more (a card repeating its announcement).
    void announceAgain(int index);
    // How many commands of each name ("+CMGR") the card executed.
    QMap<QByteArray, int> commandCounts;

signals:
    // An unsolicited result code for the control port (+CMTI, +CDSI, +CDS, +CUSD, +CREG, ...).
    void unsolicited(const QByteArray& line);
    // A context in use by the data call was deactivated (+CGACT=0): the modem port leaves data mode.
    void dataCallEnded();

private:
    using Args = QList<QByteArray>;
    SimReply dispatch(const QByteArray& name, char kind, const Args& args);
    SimReply identity(const QByteArray& name);
    SimReply pinCommand(const QByteArray& name, char kind, const Args& args);
    SimReply phonebookCommand(const QByteArray& name, char kind, const Args& args);
    SimReply smsCommand(const QByteArray& name, char kind, const Args& args);
    SimReply networkCommand(const QByteArray& name, char kind, const Args& args);
    SimReply cpin(char kind, const Args& args);
    SimReply clck(char kind, const Args& args);
    SimReply cpwd(const Args& args);
    SimReply cpbr(const Args& args);
    SimReply cpbw(const Args& args);
    SimReply cmgl(const Args& args);
    SimReply cmgr(const Args& args);
    SimReply cmgd(const Args& args);
    SimReply cops(char kind, const Args& args);
    SimReply cusd(char kind, const Args& args);
    SimReply packetCommand(const QByteArray& name, char kind, const Args& args);
    SimReply cgdcont(char kind, const Args& args);
    SimReply cgact(char kind, const Args& args);
    SimReply optionalCommand(const QByteArray& name, char kind, const Args& args);
    SimReply cind(char kind);
    SimReply cesq(char kind);
    SimReply ws46(char kind, const Args& args);
    SimReply simFileCommand(const QByteArray& name, char kind, const Args& args);
    SimReply csim(const Args& args);
    SimReply crsm(const Args& args);
    SimReply cnum();
    // The status word (and data) of one APDU sent through +CSIM (ETSI TS 102 221 VERIFY / UNBLOCK PIN).
    QByteArray apdu(const QByteArray& command);
    QByteArray verify(quint8 reference, const QByteArray& data);
    QByteArray unblock(quint8 reference, const QByteArray& data);
    // The contents of a transparent elementary file by its id, or nothing when the SIM has no such file.
    std::optional<QByteArray> elementaryFile(int fileId) const;
    SimReply submitted(const QByteArray& pdu);
    SimReply cmgw(const Args& args);
    SimReply cmss(const Args& args);
    SimReply registrationCommand(const QByteArray& name, char kind, const Args& args);
    QByteArray registrationFields(int mode) const;

    static SimReply unknownCommand();
    SimReply cmeError(int code) const;
    SimReply cmsError(int code) const;
    // The error a SIM command gets before the SIM is usable, or none.
    std::optional<int> simNotReady(bool sms) const;
    bool checkPin(const QString& code);
    bool checkPuk(const QString& code);
    QString pinStateText() const;
    // Every string parameter (names, numbers, operators, the service centre) goes in and out in the
    // character set chosen with +CSCS (3GPP TS 27.007): UCS2 as hex, the others as they are.
    QString decodeText(const QByteArray& quoted) const;
    QByteArray encodeText(const QString& text) const;
    SimOperator* currentOperator();
    int storeMessage(int stat, const QByteArray& pdu);
    void later(int ms, std::function<void()> action);

    int m_cmee = 0;
    QString m_charset = QStringLiteral("IRA");
    int m_cregMode = 0;
    int m_cgregMode = 0;
    int m_copsFormat = 0;
    int m_copsMode = 0;
    int m_cnmiDs = 0;
    int m_cnmiMt = 0;
    int m_pendingLength = -1;
    bool m_pendingWrite = false; // the PDU after the prompt is for +CMGW (stored), not +CMGS (sent)
    int m_pendingWriteStat = 2;
    bool m_copsFormatChosen = false;
    int m_cfun = 1;
    QMap<int, SimContext> m_contexts;
    int m_dataCid = 0; // the context the modem port's data call uses, 0 without one
    QByteArray m_lastCause = "No cause information available";
    int m_ws46 = 25;
    int m_cgerepMode = 0;
    int m_cgerepBuffer = 0;
    int m_ifcDce = 0;
    int m_ifcDte = 0;
    int m_ctzu = 0;
    int m_cpls = 0;
    int m_cusdPresentation = 0;
    bool m_clip = false;
    quint8 m_nextReference = 0;
    QElapsedTimer m_sinceStart;
};
