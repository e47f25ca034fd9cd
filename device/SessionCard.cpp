/*
 * Gives the program its card: each card operation is a call on a CardSession that a CardHost runs,
 * and its result comes back to the caller. Host events and dialler link drops arrive on other
 * threads; they are queued to this object's thread, where emitEvent turns each event kind into its
 * signal. Card::instance() returns a card installed through Card::install(), else one SessionCard
 * built on first use. That card's ports come from the source set by setPortSource(). Hang-up and
 * link state skip the session and go to the dialler directly.
 */
#include "SessionCard.h"

#include "AtChannel.h"
#include "CardHost.h"
#include "CardSession.h"
#include "Dialler.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <mutex>

namespace {

// Null until Card::install() stores a card; atomic because install and lookup may run on different
// threads.
std::atomic<Card*> g_installed{nullptr};
std::mutex g_portSourceMutex;
SessionCard::PortSource g_portSource; // guarded by g_portSourceMutex

// The process-wide card's port source: the installed one, else the environment alone.
int installedPorts(CardPorts* ports)
{
    // The source is copied under the lock and called outside it, so a slow port search never holds
    // the mutex. A setPortSource() made after the card exists still reaches the card's next port
    // lookup.
    SessionCard::PortSource source;
    {
        const std::lock_guard<std::mutex> lock(g_portSourceMutex);
        source = g_portSource;
    }
    // An empty std::function tests false, so with no source set chooseCardPorts gets empty
    // arguments.
    return source ? source(ports) : chooseCardPorts({}, {}, ports);
}

} // namespace

Card& Card::instance()
{
    // An installed card takes precedence even after the built-in one exists. The static is
    // constructed only when instance() runs with nothing installed, and C++ makes that first
    // construction thread-safe.
    if (Card* card = g_installed.load())
        return *card;
    static SessionCard real(installedPorts);
    return real;
}

void SessionCard::setPortSource(PortSource source)
{
    const std::lock_guard<std::mutex> lock(g_portSourceMutex);
    g_portSource = std::move(source);
}

// The card is not owned here; installing nullptr brings back the built-in SessionCard on the next
// instance() call.
void Card::install(Card* card)
{
    g_installed.store(card);
}

// The object lives on the GUI thread whatever thread made it first, so that its signals come there.
SessionCard::SessionCard(PortSource ports, QObject* parent)
    : Card(parent), m_host(std::make_unique<CardHost>(std::move(ports),
                                                      CardHost::Listeners{{}, [this](const CardEvent& e) { hand(e); }}))
{
    // These types travel as signal arguments, which queued connections can carry only once the
    // types are registered.
    qRegisterMetaType<CardStorage>();
    qRegisterMetaType<UssdAnswer>();
    // A card with a parent stays on its parent's thread. Without a running application there is no
    // GUI thread to move to, so the object stays on the thread that created it.
    if (!parent && QCoreApplication::instance() && thread() != QCoreApplication::instance()->thread())
        moveToThread(QCoreApplication::instance()->thread());
    // The token is kept so the destructor can remove exactly this listener.
    m_linkDownToken = addLinkDownListener([this] { handLinkDown(); });
}

// The link-down listener goes first (it is never called once removed), then the host and its watch.
SessionCard::~SessionCard()
{
    removeLinkDownListener(m_linkDownToken);
    m_host.reset();
}

int SessionCard::run(const std::function<int(CardSession&)>& call)
{
    return m_host->run(call);
}

// From the card's thread or the host's watch: queued to this object's thread, never emitted there.
void SessionCard::hand(const CardEvent& event)
{
    // The event is captured by value because the caller's reference does not outlive the queued
    // call.
    QMetaObject::invokeMethod(
        this, [this, event] { emitEvent(event); }, Qt::QueuedConnection);
}

void SessionCard::handLinkDown()
{
    // Link drops come from the dialler's own thread, so they are queued like card events.
    QMetaObject::invokeMethod(
        this, [this] { emit linkDown(); }, Qt::QueuedConnection);
}

void SessionCard::emitEvent(const CardEvent& event)
{
    // Each event kind carries only the fields its signal needs; for example, rssi is read only for
    // SignalChanged.
    switch (event.kind) {
    case CardEvent::Kind::MessageArrived:
        emit messageArrived(event.storage, event.index);
        break;
    case CardEvent::Kind::StatusReportArrived:
        emit statusReportArrived(event.storage, event.index);
        break;
    case CardEvent::Kind::RegistrationChanged:
        emit registrationChanged();
        break;
    case CardEvent::Kind::SignalChanged:
        emit signalChanged(event.rssi);
        break;
    case CardEvent::Kind::SimStateChanged:
        emit simStateChanged();
        break;
    case CardEvent::Kind::CardGone:
        emit cardGone();
        break;
    case CardEvent::Kind::UssdArrived:
        emit ussdArrived(event.ussd);
        break;
    }
}

// ---- Messages ----

CardReply<QList<CardMessage>> SessionCard::messages()
{
    return onSession([](CardSession& s) { return s.messages(); });
}

CardReply<CardArrivals> SessionCard::arrivals()
{
    return onSession([](CardSession& s) { return s.arrivals(); });
}

int SessionCard::deleteMessage(const CardMessage& message)
{
    return onSession([&](CardSession& s) { return s.deleteMessage(message); });
}

int SessionCard::storeMessage(const CardMessage& message)
{
    return onSession([&](CardSession& s) { return s.storeMessage(message); });
}

CardReply<QList<int>> SessionCard::send(const QList<OutgoingMessage>& messages)
{
    return onSession([&](CardSession& s) { return s.send(messages); });
}

CardReply<bool> SessionCard::readyToSend()
{
    return onSession([](CardSession& s) { return s.readyToSend(); });
}

int SessionCard::setDeliveryReports(bool on)
{
    return onSession([on](CardSession& s) { return s.setDeliveryReports(on); });
}

CardReply<int> SessionCard::validity()
{
    return onSession([](CardSession& s) { return s.validity(); });
}

int SessionCard::setValidity(int validity)
{
    return onSession([validity](CardSession& s) { return s.setValidity(validity); });
}

CardReply<QString> SessionCard::serviceCentre()
{
    return onSession([](CardSession& s) { return s.serviceCentre(); });
}

int SessionCard::setServiceCentre(const QString& number)
{
    return onSession([&](CardSession& s) { return s.setServiceCentre(number); });
}

// ---- SIM ----

CardReply<CardState> SessionCard::state()
{
    return onSession([](CardSession& s) { return s.state(); });
}

CardReply<PinRequest> SessionCard::pinRequest()
{
    return onSession([](CardSession& s) { return s.pinRequest(); });
}

CardReply<PinAttempts> SessionCard::pinAttempts()
{
    return onSession([](CardSession& s) { return s.pinAttempts(); });
}

int SessionCard::enterPin(const QString& pin)
{
    return onSession([&](CardSession& s) { return s.enterPin(pin); });
}

int SessionCard::changePin(const QString& oldPin, const QString& newPin)
{
    return onSession([&](CardSession& s) { return s.changePin(oldPin, newPin); });
}

int SessionCard::unblockPin(const QString& puk, const QString& newPin)
{
    return onSession([&](CardSession& s) { return s.unblockPin(puk, newPin); });
}

int SessionCard::setPinRequest(bool on, const QString& pin)
{
    return onSession([&](CardSession& s) { return s.setPinRequest(on, pin); });
}

CardReply<QList<SimContact>> SessionCard::simContacts()
{
    return onSession([](CardSession& s) { return s.simContacts(); });
}

CardReply<SimContactLimits> SessionCard::simContactLimits()
{
    return onSession([](CardSession& s) { return s.simContactLimits(); });
}

int SessionCard::writeSimContact(const SimContact& contact)
{
    return onSession([&](CardSession& s) { return s.writeSimContact(contact); });
}

int SessionCard::deleteSimContact(int position)
{
    return onSession([position](CardSession& s) { return s.deleteSimContact(position); });
}

// ---- Network ----

CardReply<CardIdentity> SessionCard::identity()
{
    return onSession([](CardSession& s) { return s.identity(); });
}

CardReply<CardSignal> SessionCard::signalQuality()
{
    return onSession([](CardSession& s) { return s.signalQuality(); });
}

CardReply<CardRegistration> SessionCard::registration()
{
    return onSession([](CardSession& s) { return s.registration(); });
}

CardReply<QString> SessionCard::networkNumeric()
{
    return onSession([](CardSession& s) { return s.networkNumeric(); });
}

CardReply<QList<CardOperator>> SessionCard::scanNetworks()
{
    return onSession([](CardSession& s) { return s.scanNetworks(); });
}

int SessionCard::selectNetwork(int id)
{
    return onSession([id](CardSession& s) { return s.selectNetwork(id); });
}

int SessionCard::selectFrequency(int frequency)
{
    return onSession([frequency](CardSession& s) { return s.selectFrequency(frequency); });
}

int SessionCard::selectNetworkAutomatically()
{
    return onSession([](CardSession& s) { return s.selectNetworkAutomatically(); });
}

CardReply<UssdAnswer> SessionCard::ussd(const QString& request)
{
    return onSession([&](CardSession& s) { return s.ussd(request); });
}

int SessionCard::cancelUssd()
{
    return onSession([](CardSession& s) { return s.cancelUssd(); });
}

// ---- Data link ----

int SessionCard::dial(const ConnectionProfile& profile, const QString& number)
{
    // The profile and number are captured by reference, which works only if the session runs the
    // call before onSession returns.
    const int rc = onSession([&](CardSession& s) { return s.dial(profile, number); });
    // linkUp is queued only on DEV_OK, so it reaches listeners on this object's thread after
    // dial() has returned. Results such as DEV_ERR_CANCELLED emit nothing.
    if (rc == DEV_OK)
        QMetaObject::invokeMethod(
            this, [this] { emit linkUp(); }, Qt::QueuedConnection);
    return rc;
}

// Hanging up and the link's state need no card: the control port may be gone while pppd still runs.
int SessionCard::hangUp()
{
    return dialler().hangUp();
}

bool SessionCard::isLinkUp()
{
    return dialler().isUp();
}

// ---- Any thread ----

void SessionCard::cancel(bool endLink)
{
    // Cancels the dial through the platform dialler and ends any long AT command. Neither step
    // goes through the host, so a busy card thread does not delay the cancel.
    cancelDial(endLink);
    AtChannel::cancelLongCommands();
}

void SessionCard::release()
{
    // The host decides what it lets go; the card object and its signals stay in place.
    m_host->release();
}
