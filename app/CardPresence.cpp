#include "CardPresence.h"

#include "AppSettings.h"
#include "Card.h"
#include "CardThread.h"
#include "DetectedPorts.h"
#include "DeviceMonitor.h"

#include <QTimer>

#include <memory>
#include <utility>

int signalBars(int rssi)
{
    // <rssi> 0 is -113 dBm or less and 1 is -111 dBm: no usable signal; 31 is -51 dBm or more.
    if (rssi < 2 || rssi > 31)
        return 0;
    if (rssi < 8)
        return 1;
    if (rssi < 13)
        return 2;
    if (rssi < 18)
        return 3;
    if (rssi < 23)
        return 4;
    return 5;
}

namespace {

CardStatus::State stateOf(CardSimState sim)
{
    switch (sim) {
    case CardSimState::Ready:
        return CardStatus::State::Ready;
    case CardSimState::Pin:
        return CardStatus::State::SimPin;
    case CardSimState::Puk:
        return CardStatus::State::SimPuk;
    case CardSimState::Absent:
        return CardStatus::State::NoSim;
    default:
        // A SIM busy or asking for another code answers: the card is there, the network is not yet.
        return CardStatus::State::Ready;
    }
}

} // namespace

CardStatus askCard(const CardStatus& previous, bool withNetwork)
{
    Card& card = Card::instance();
    const CardReply<CardState> state = card.state();
    CardStatus status;
    if (!state.ok()) {
        status.state = state.result == DEV_ERR_NO_CARD ? CardStatus::State::NoCard : CardStatus::State::NotResponding;
        return status;
    }
    status.state = stateOf(state.value.sim);
    if (status.state != CardStatus::State::Ready || state.value.sim != CardSimState::Ready)
        return status;
    // A signal the card reported on its own is the newest there is; else it is asked for.
    status.rssi = state.value.reportedRssi;
    if (status.rssi > 31) {
        const CardReply<CardSignal> signal = card.signalQuality();
        if (signal.ok())
            status.rssi = signal.value.rssi;
    }
    status.operatorName = previous.operatorName;
    status.accessTechnology = previous.accessTechnology;
    if (withNetwork || state.value.registrationReported || previous.state != CardStatus::State::Ready) {
        const CardReply<CardRegistration> reg = card.registration();
        if (reg.ok()) {
            const bool registered = reg.value.registered();
            status.operatorName = registered ? reg.value.operatorName : QString();
            status.accessTechnology = registered ? reg.value.accessTechnology : -1;
        }
    }
    return status;
}

CardPorts discoverCardPorts()
{
    const DetectedPorts ports = detectCardPorts();
    if (!ports.found())
        return {};
    return {ports.control->devicePath, ports.modem->devicePath};
}

// AppSetting.ini is read at each opening: ports a user names there count from the next look for the card.
int programCardPorts(CardPorts* ports)
{
    const auto [control, modem] = namedCardPorts();
    return chooseCardPorts({control, modem}, discoverCardPorts, ports);
}

CardPresence::CardPresence(QObject* parent)
    : QObject(parent), prober(askCard), m_simulated(qEnvironmentVariable("CARDSUITE_SIMULATED") == QLatin1String("1"))
{
}

void CardPresence::start()
{
    if (!m_timer) {
        m_timer = new QTimer(this);
        m_timer->setObjectName(QStringLiteral("cardPoll"));
        connect(m_timer, &QTimer::timeout, this, &CardPresence::tick);
    }
    m_timer->start(PollMs);
    refresh();
}

void CardPresence::tick()
{
    if (m_status.state == CardStatus::State::NoCard && ++m_idleTicks % NoCardEvery != 0)
        return;
    refresh();
}

void CardPresence::refresh()
{
    if (m_busy) {
        m_again = true; // asked again meanwhile (a device came): one more question when this one is answered
        return;
    }
    m_busy = true;
    const bool withNetwork = m_polls++ % RegistrationEvery == 0;
    auto result = std::make_shared<CardStatus>();
    const auto ask = prober;
    const CardStatus previous = m_status;
    CardThread::instance().run(
        this,
        [result, ask, previous, withNetwork] {
            *result = ask(previous, withNetwork);
            return 0;
        },
        [this, result](int) {
            m_busy = false;
            const bool news = *result != m_status;
            m_status = *result;
            if (news)
                emit changed(m_status);
            if (std::exchange(m_again, false))
                refresh();
        });
}

void CardPresence::signalReported(int rssi)
{
    if (rssi < 0 || rssi > 31 || m_status.state != CardStatus::State::Ready) {
        refresh();
        return;
    }
    if (m_status.rssi == rssi)
        return;
    m_status.rssi = rssi;
    emit changed(m_status);
}

void CardPresence::deviceChanged(const QString& action, const QString& node)
{
    qCDebug(lcDevice) << "device change:" << action << node;
    if (action != QLatin1String("add") && action != QLatin1String("remove"))
        return;
    CardThread::instance().run(
        this,
        [] {
            Card::instance().release();
            return 0;
        },
        [](int) {});
    m_polls = 0; // a new card: its network is read at once
    refresh();
}
