#include "CardHost.h"

#include "CardSession.h"
#include "Log.h"
#include "PortTransport.h"

#ifndef Q_OS_WIN
#include "ModemManagerInhibitor.h"

#include <QFileInfo>
#endif

#include <chrono>
#include <utility>

CardHost::CardHost(PortSource ports, Listeners listeners) : m_ports(std::move(ports)), m_listeners(std::move(listeners))
{
}

CardHost::~CardHost()
{
    const std::lock_guard<std::timed_mutex> lock(m_mutex);
    stopWatch();
}

int CardHost::run(const std::function<int(CardSession&)>& command)
{
    int rc = DEV_OK;
    int announced = 0;
    {
        const std::lock_guard<std::timed_mutex> lock(m_mutex);
        rc = open();
        if (rc == DEV_OK) {
            rc = command(*m_session);
            announced = m_session->takeAnnouncements();
        }
    }
    tell(announced);
    return rc;
}

void CardHost::release()
{
    const std::lock_guard<std::timed_mutex> lock(m_mutex);
    stopWatch();
    m_session.reset();
    m_transport.reset();
#ifndef Q_OS_WIN
    m_modemManager.reset();
#endif
}

// The bits go to the C side; the card's going goes to the typed side too (the session cannot tell it: the
// watch sees the port hang up between commands).
void CardHost::tell(int what)
{
    if (!what)
        return;
    if (m_listeners.announced)
        m_listeners.announced(what);
    if ((what & DEV_ANNOUNCED_GONE) && m_listeners.event)
        m_listeners.event({CardEvent::Kind::CardGone, CardStorage::Other, -1, 99, {}});
}

#ifdef Q_OS_WIN
// Windows has no ModemManager: nothing else on the machine talks AT to the card on its own, and the port's
// exclusive open keeps out any program that tries.
int CardHost::keepModemManagerOff(const QString&)
{
    return DEV_OK;
}
#else
// ModemManager, where it runs, would talk to the card at the same time: it is asked to let go first.
int CardHost::keepModemManagerOff(const QString& controlPort)
{
    if (controlPort.startsWith(QLatin1String("tcp:")))
        return DEV_OK;
    const QString tty = QFileInfo(QFileInfo(controlPort).canonicalFilePath()).fileName();
    m_modemManager = std::make_unique<ModemManagerInhibitor>();
    QString detail;
    if (m_modemManager->inhibit(tty, &detail) != ModemManagerInhibitor::Result::Refused)
        return DEV_OK;
    writeLog(QStringLiteral("ModemManager would not let go of %1: %2").arg(tty, detail));
    m_modemManager.reset();
    return DEV_ERR_MODEMMANAGER;
}
#endif

int CardHost::open()
{
    if (m_session && !m_session->isGone())
        return DEV_OK;
    // The watch found the card gone between commands: this command fails as it would have on the
    // port itself, and the next one looks for the card anew.
    if (m_session && std::exchange(m_goneBetweenCommands, false))
        return DEV_ERR_CARD_GONE;
    stopWatch();
    m_session.reset();
    m_transport.reset();
    CardPorts ports;
    int rc = m_ports ? m_ports(&ports) : int(DEV_ERR_NO_CARD);
    if (rc == DEV_OK)
        rc = keepModemManagerOff(ports.control);
    if (rc == DEV_OK)
        m_transport = openPortTransport(ports.control, &rc);
    logOpening(ports.control, rc);
    if (!m_transport)
        return rc;
    m_session = std::make_unique<CardSession>(*m_transport, CardSession::Options{ports.modem});
    m_session->setEventHandler(m_listeners.event);
    startWatch();
    return DEV_OK;
}

// Between commands a thread sleeps on the control port (Transport::waitForBytes), so that what the card
// announces (a new message, a registration) is taken in when it comes, with no timer asking. While a command
// runs it reads the announcements itself; the watch only waits for it to end.
void CardHost::startWatch()
{
    m_stopWatch = false;
    m_watch = std::thread([this, transport = m_transport.get()] { watch(*transport); });
}

// Called with m_mutex held; the watch never blocks on the mutex, so it ends within one try.
void CardHost::stopWatch()
{
    if (!m_watch.joinable())
        return;
    m_stopWatch = true;
    m_transport->wake();
    m_watch.join();
}

void CardHost::watch(Transport& transport)
{
    using namespace std::chrono_literals;
    while (!m_stopWatch) {
        const Transport::Readiness ready = transport.waitForBytes();
        if (ready == Transport::Readiness::Woken)
            continue;
        if (ready == Transport::Readiness::Unsupported)
            return; // a transcript: the commands take in what it announces
        if (ready == Transport::Readiness::Gone) {
            tell(DEV_ANNOUNCED_GONE);
            return; // the port is gone: the next command finds out and opens the card anew
        }
        std::unique_lock<std::timed_mutex> lock(m_mutex, std::defer_lock);
        while (!m_stopWatch && !lock.try_lock_for(50ms)) {
        }
        if (!lock.owns_lock() || m_session->isGone())
            return; // stopped, or a command already found the card gone and said so
        m_session->channel().waitUnsolicited([](const QByteArray&) { return false; }, 0);
        const int announced = m_session->takeAnnouncements();
        const bool gone = m_session->isGone();
        m_goneBetweenCommands = gone;
        lock.unlock();
        tell(announced | (gone ? DEV_ANNOUNCED_GONE : 0));
        if (gone)
            return;
    }
}

// Callers ask again every few seconds while no card is there: a failure is logged when it changes.
void CardHost::logOpening(const QString& port, int rc)
{
    const QString line = rc == DEV_OK ? QStringLiteral("card: control port %1 opened").arg(port)
                                      : QStringLiteral("card: no card on \"%1\" (%2)").arg(port).arg(rc);
    if (line != m_lastOpening)
        writeLog(line);
    m_lastOpening = line;
}
