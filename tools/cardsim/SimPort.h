#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class SimCard;
class QSocketNotifier;
class QTcpServer;
class QTimer;
class QTcpSocket;

// Faults a test can switch on to see how the program copes with a misbehaving card.
struct SimFaults {
    int slowMs = 0;       // every reply waits this long
    bool noReply = false; // commands are swallowed, nothing is answered
    bool garbage = false; // noise bytes and a garbage line come before every reply
    int floodMs = 0;      // an unsolicited ^RSSI line this often, without end
    int vanishAfter = 0;  // after this many commands the ports disappear in the middle of the next one
};

// One serial port of the card: a pseudo-terminal (or a TCP connection) that takes AT command lines and
// answers them from the card's state. The modem port also dials: ATD*99# switches it to data mode.
class SimPort : public QObject
{
    Q_OBJECT
public:
    enum class Kind { Control, Modem };

    SimPort(Kind kind, SimCard& card, SimFaults& faults, QObject* parent = nullptr);
    ~SimPort() override;

    // Opens the pseudo-terminal; its slave path is what a program opens as the port. False on failure.
    bool open(QString* error);
    QString path() const { return m_slavePath; }
    // Serves the same port over TCP on 127.0.0.1:port as well.
    bool listenTcp(quint16 port, QString* error);

    void sendUnsolicited(const QByteArray& line);
    // The data call ended (the network dropped it, or its context was deactivated): NO CARRIER, back to
    // command mode.
    void dropCarrier();
    // The port disappears, as when the card is pulled out.
    void vanish();

signals:
    void commandReceived();

private:
    // The unsolicited codes held back, as lines to send after a final result.
    QByteArray takeHeld();
    void readMaster();
    void feed(const QByteArray& bytes);
    void handleLine(const QByteArray& line);
    void handleCommand(const QByteArray& command);
    void dial(const QByteArray& upper);
    void followEcho(const QByteArray& command);
    void send(const QByteArray& bytes);
    void flush();
    void reply(const QByteArray& text, int delayMs);

    Kind m_kind;
    SimCard& m_card;
    SimFaults& m_faults;
    int m_master = -1;
    int m_slave = -1; // kept open, so the port stays there while no program has it open
    QString m_slavePath;
    QSocketNotifier* m_notifier = nullptr;
    QSocketNotifier* m_writable = nullptr; // on while bytes wait for room in the pseudo-terminal
    QByteArray m_unsent;
    QTcpServer* m_tcp = nullptr;
    QTcpSocket* m_client = nullptr;
    QByteArray m_buffer;
    bool m_echo = true;
    bool m_prompt = false;
    QList<QByteArray> m_held; // unsolicited codes held back while the prompt or data mode lasts
    bool m_dataMode = false;
    // The held-back reply of an abortable command (+COPS=?) while the card is still "working" on it.
    QTimer* m_abortable = nullptr;
    QByteArray m_escape;
};
