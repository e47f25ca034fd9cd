#pragma once

#include "CardPorts.h"
#include "CardTerms.h"

#include <QObject>
#include <QString>

#include <functional>

class QTimer;

// What the windows show of the card: whether it answers, what its SIM waits for, the signal and the network.
struct CardStatus {
    enum class State {
        Unknown,       // not asked yet
        NoCard,        // no port names a card, or it cannot be opened
        NotResponding, // the port is there, the card does not answer
        SimPin,        // the SIM waits for its PIN
        SimPuk,        // the SIM waits for its PUK
        NoSim,         // no SIM in the card
        Ready,         // the card answers and its SIM asks for no code
    };
    State state = State::Unknown;
    int rssi = 99;             // +CSQ <rssi>, 0..31, 99 unknown
    QString operatorName;      // as the card names the network; empty when not registered
    int accessTechnology = -1; // +COPS / +CREG <AcT>, -1 unknown

    bool present() const { return state != State::Unknown && state != State::NoCard; }
    bool operator==(const CardStatus&) const = default;
};

// The signal picture's level for an <rssi>: 0 (no signal) to 5 bars.
int signalBars(int rssi);

// Keeps the card's status up to date: asked on the card thread when the card announces a change (its
// registration, signal or SIM), at once when a device comes or goes, once a minute as a slow refresh, and
// published on the GUI thread when it changes. Whether a card is there is the card object's answer
// (Card::state): a port that exists is not a card until it answers.
class CardPresence : public QObject
{
    Q_OBJECT
public:
    static constexpr int PollMs = 60000;
    // The network's name and technology are read at every slow refresh, and whenever the card reported a
    // registration change on its own.
    static constexpr int RegistrationEvery = 1;
    // With no card found, looking again walks the USB devices and may probe their serial ports: that is
    // done on a device change, and otherwise only every this many refreshes.
    static constexpr int NoCardEvery = 1;

    explicit CardPresence(QObject* parent = nullptr);

    // Runs on the card thread: the card's status; `withNetwork` asks for the operator too, else the
    // network of `previous` stands. Tests replace it; by default it is askCard().
    std::function<CardStatus(const CardStatus& previous, bool withNetwork)> prober;

    // The program runs on the card simulator ($CARDSUITE_SIMULATED=1 at start, set by the start script).
    bool isSimulated() const { return m_simulated; }
    bool isKnown() const { return m_status.state != CardStatus::State::Unknown; }
    bool cardFound() const { return m_status.present(); }
    const CardStatus& status() const { return m_status; }

    // Asks now, and then every PollMs.
    void start();

public slots:
    // Asks the card again (one question at a time: a slow card does not pile them up).
    void refresh();
    // The card reported its signal on its own: a value (0..31) is taken as it stands, anything else asks.
    void signalReported(int rssi);
    // A serial device came or went: the card library lets go of the card it had (its ports may be gone
    // or renamed) and the card is asked anew.
    void deviceChanged(const QString& action, const QString& node);

signals:
    void changed(const CardStatus& status);

private:
    void tick();

    bool m_simulated = false;
    int m_idleTicks = 0;
    bool m_busy = false;
    bool m_again = false;
    int m_polls = 0;
    CardStatus m_status;
    QTimer* m_timer = nullptr;
};

// The card's status through the process-wide card (Card): card state, then signal, then network.
CardStatus askCard(const CardStatus& previous, bool withNetwork);

// The USB devices' control and modem ports; an empty control port when no card is attached.
CardPorts discoverCardPorts();
// Where the program's card is (SessionCard::setPortSource): the environment, AppSetting.ini's [Card] ports,
// else the USB discovery.
int programCardPorts(CardPorts* ports);
