/*
 * Decides, per call, which of two Card implementations answers: the direct card handed in, or a
 * ModemManagerCard made on first need. current() settles the road under a mutex from the access
 * setting, and for Automatic from whether ModemManager manages a modem on the bus; it then
 * releases the road not taken, and every forwarded call goes through it. relay() subscribes to
 * each road's signals and re-emits only those of the road in use. release() and setAccess() put
 * the road back to Undecided so the next call chooses again, except while a link stands.
 */
#include "CardRoads.h"

#include "LangTable.h"
#include "Log.h"
#include "ModemManagerCard.h"

#include <QCoreApplication>

CardAccess parseCardAccess(const QString& text)
{
    // Case and surrounding spaces are ignored, so " ModemManager " gives ModemManager; empty or
    // unknown text falls to Automatic rather than failing.
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("modemmanager"))
        return CardAccess::ModemManager;
    if (t == QLatin1String("direct"))
        return CardAccess::Direct;
    return CardAccess::Automatic;
}

QString cardAccessText(CardAccess access)
{
    switch (access) {
    case CardAccess::ModemManager:
        return QStringLiteral("modemmanager");
    case CardAccess::Direct:
        return QStringLiteral("direct");
    // Automatic and any other value give "automatic", so the three known texts round-trip through
    // parseCardAccess.
    default:
        return QStringLiteral("automatic");
    }
}

QString programRoadText()
{
    // When Card::instance() is some other Card, the cast yields null and the text is empty.
    const auto* roads = qobject_cast<const CardRoads*>(&Card::instance());
    if (!roads)
        return {};
    switch (roads->road()) {
    case CardRoad::ModemManager:
        return langText(Lang::CardRoadModemManager);
    case CardRoad::Direct:
        return langText(Lang::CardRoadDirect);
    // Undecided covers the time before the first forwarded call and the time after a release.
    default:
        return langText(Lang::CardRoadUndecided);
    }
}

// An empty BusSource falls back to the system bus; the lambda defers asking for the connection
// until the ModemManager road is first considered. Only the direct road is relayed here; the
// ModemManager card is relayed when modemManager() makes it.
CardRoads::CardRoads(Card& direct, CardAccess access, BusSource bus, QObject* parent)
    : Card(parent), m_direct(direct), m_bus(bus ? std::move(bus) : [] { return QDBusConnection::systemBus(); }),
      m_access(access)
{
    relay(&m_direct);
}

CardRoads::~CardRoads() = default;

// Both roads' announcements come through this object, each only while its road is the one in use.
void CardRoads::relay(Card* from)
{
    // The road is compared when the signal fires, not when connected, so a change of road
    // redirects signals without reconnecting, and while Undecided nothing passes.
    const auto mine = [this, from] { return decided() == from; };
    connect(from, &Card::messageArrived, this, [this, mine](CardStorage s, int i) {
        if (mine())
            emit messageArrived(s, i);
    });
    connect(from, &Card::statusReportArrived, this, [this, mine](CardStorage s, int i) {
        if (mine())
            emit statusReportArrived(s, i);
    });
    connect(from, &Card::registrationChanged, this, [this, mine] {
        if (mine())
            emit registrationChanged();
    });
    connect(from, &Card::signalChanged, this, [this, mine](int rssi) {
        if (mine())
            emit signalChanged(rssi);
    });
    connect(from, &Card::simStateChanged, this, [this, mine] {
        if (mine())
            emit simStateChanged();
    });
    connect(from, &Card::linkUp, this, [this, mine] {
        if (mine())
            emit linkUp();
    });
    connect(from, &Card::linkDown, this, [this, mine] {
        if (mine())
            emit linkDown();
    });
    connect(from, &Card::cardGone, this, [this, mine] {
        if (mine())
            emit cardGone();
    });
    connect(from, &Card::ussdArrived, this, [this, mine](const UssdAnswer& a) {
        if (mine())
            emit ussdArrived(a);
    });
}

Card* CardRoads::decided() const
{
    // Read without the mutex; for the ModemManager road m_mm has already been set by the time
    // current() stores the road.
    switch (m_road.load()) {
    case CardRoad::Direct:
        return &m_direct;
    case CardRoad::ModemManager:
        return m_mm.get();
    default:
        return nullptr;
    }
}

ModemManagerCard& CardRoads::modemManager()
{
    // current() calls this with m_mutex held, so the card is made once; listen is queued so it
    // runs on the card's own thread's event loop, after its constructor has placed it there.
    if (!m_mm) {
        m_mm = std::make_unique<ModemManagerCard>(m_bus());
        // Its signals are subscribed on its own (the GUI) thread, where they are delivered.
        QMetaObject::invokeMethod(m_mm.get(), &ModemManagerCard::listen, Qt::QueuedConnection);
        relay(m_mm.get());
    }
    return *m_mm;
}

Card& CardRoads::current()
{
    // Fast path without the lock; the second check under the lock keeps two threads from choosing
    // at once.
    if (Card* card = decided())
        return *card;
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (Card* card = decided())
        return *card;
    // Direct is the default: it is taken for Direct access and for Automatic when managesModem
    // finds no modem.
    CardRoad road = CardRoad::Direct;
    switch (m_access.load()) {
    case CardAccess::ModemManager:
        road = CardRoad::ModemManager;
        break;
    case CardAccess::Direct:
        break;
    case CardAccess::Automatic:
        // managesModem checks that the service is registered and then lists its objects with a
        // blocking call.
        if (ModemManagerCard::managesModem(m_bus()))
            road = CardRoad::ModemManager;
        break;
    }
    // The road taken is readied and the other one released: the direct road lets go of its port,
    // or an existing ModemManager card forgets its cached modem path and enable request.
    if (road == CardRoad::ModemManager) {
        modemManager();
        m_direct.release(); // the direct road lets go of the port and gives it back to ModemManager
    } else if (m_mm) {
        m_mm->release();
    }
    writeLog(QStringLiteral("card: %1 road")
                 .arg(road == CardRoad::ModemManager ? QStringLiteral("ModemManager") : QStringLiteral("direct")));
    // Stored only after the chosen card exists, so a reader on the fast path never sees the
    // ModemManager road with a null card.
    m_road = road;
    return *decided();
}

bool CardRoads::isLinkUp()
{
    Card* card = decided();
    return card && card->isLinkUp();
}

QString CardRoads::linkInterface()
{
    Card* card = decided();
    return card ? card->linkInterface() : QString();
}

void CardRoads::cancel(bool endLink)
{
    if (Card* card = decided())
        card->cancel(endLink);
}

void CardRoads::release()
{
    Card* card = decided();
    // release() is forwarded even when the link stays up; only the choice of road is kept then.
    if (card)
        card->release();
    // A card came or went: the road is chosen again at the next call, unless a link stands on this one.
    if (!card || !card->isLinkUp())
        m_road = CardRoad::Undecided;
}

bool CardRoads::setAccess(CardAccess access)
{
    // Setting the same access is a success that keeps the current road.
    if (access == m_access.load())
        return true;
    // Refused while a link stands, so the road under a live link never changes.
    if (isLinkUp())
        return false;
    m_access = access;
    release();
    return true;
}
