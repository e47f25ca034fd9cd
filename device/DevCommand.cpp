#include "devcommand.h"

#include "CardPorts.h"
#include "CardSession.h"
#include "Dialler.h"
#include "Log.h"
#include "ModemManagerInhibitor.h"
#include "PortTransport.h"
#include "PppDialler.h"

#include <QFileInfo>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include <poll.h>
#include <unistd.h>

// The three entry points over one card session. The session is opened at first use and again after the
// card was gone; calls from several threads run one after another.
namespace {

std::atomic<DevAnnouncementHandler> g_handler{nullptr};
std::atomic<void*> g_handlerContext{nullptr};

void announce(int what)
{
    const DevAnnouncementHandler handler = g_handler.load();
    if (handler && what)
        handler(g_handlerContext.load(), what);
}

class CardLibrary
{
public:
    ~CardLibrary() { stopWatch(); }

    template <typename Command> int run(Command command)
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
        announce(announced);
        return rc;
    }

    // Closes the card's ports and gives the card back to ModemManager; the next command looks for the card
    // anew.
    void release()
    {
        const std::lock_guard<std::timed_mutex> lock(m_mutex);
        stopWatch();
        m_session.reset();
        m_transport.reset();
        m_modemManager.reset();
    }

private:
    // ModemManager, where it runs, would talk to the card at the same time: it is asked to let go first.
    int keepModemManagerOff(const QString& controlPort)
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

    int open()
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
        int rc = findCardPorts(&ports);
        if (rc == DEV_OK)
            rc = keepModemManagerOff(ports.control);
        if (rc == DEV_OK)
            m_transport = openPortTransport(ports.control, &rc);
        logOpening(ports.control, rc);
        if (!m_transport)
            return rc;
        m_session = std::make_unique<CardSession>(*m_transport, CardSession::Options{ports.modem});
        startWatch();
        return DEV_OK;
    }

    // Between commands a thread sleeps in poll(2) on the control port, so that what the card announces
    // (a new message, a registration) is taken in when it comes, with no timer asking. While a command runs
    // it reads the announcements itself; the watch only waits for it to end.
    void startWatch()
    {
        const int fd = m_transport->descriptor();
        if (fd < 0 || ::pipe(m_wakePipe) != 0)
            return;
        m_stopWatch = false;
        m_watch = std::thread([this, fd] { watch(fd); });
    }

    // Called with m_mutex held; the watch never blocks on the mutex, so it ends within one try.
    void stopWatch()
    {
        if (!m_watch.joinable())
            return;
        m_stopWatch = true;
        const char wake = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_wakePipe[1], &wake, 1);
        m_watch.join();
        ::close(m_wakePipe[0]);
        ::close(m_wakePipe[1]);
    }

    void watch(int fd)
    {
        using namespace std::chrono_literals;
        while (!m_stopWatch) {
            pollfd fds[2] = {{fd, POLLIN, 0}, {m_wakePipe[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN))
                continue;
            if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
                announce(DEV_ANNOUNCED_GONE);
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
            announce(announced | (gone ? DEV_ANNOUNCED_GONE : 0));
            if (gone)
                return;
        }
    }

    // Callers ask again every few seconds while no card is there: a failure is logged when it changes.
    void logOpening(const QString& port, int rc)
    {
        const QString line = rc == DEV_OK ? QStringLiteral("card: control port %1 opened").arg(port)
                                          : QStringLiteral("card: no card on \"%1\" (%2)").arg(port).arg(rc);
        if (line != m_lastOpening)
            writeLog(line);
        m_lastOpening = line;
    }

    std::timed_mutex m_mutex;
    std::thread m_watch;
    std::atomic_bool m_stopWatch{false};
    bool m_goneBetweenCommands = false; // guarded by m_mutex
    int m_wakePipe[2] = {-1, -1};
    std::unique_ptr<Transport> m_transport;
    std::unique_ptr<CardSession> m_session;
    std::unique_ptr<ModemManagerInhibitor> m_modemManager;
    QString m_lastOpening;
};

CardLibrary& library()
{
    static CardLibrary instance;
    return instance;
}

} // namespace

int CMDRead(int cmd, void* a, void* b)
{
    return library().run([&](CardSession& s) { return s.read(cmd, a, b); });
}

int CMDWrite(int cmd, void* a, int b)
{
    // Hanging up is the dialler's business and must work when the control port is no longer there.
    if (cmd == DEV_WRITE_DIAL && a && static_cast<const DevDialRecord*>(a)->operation == DEV_DIAL_HANGUP)
        return dialler().hangUp();
    return library().run([&](CardSession& s) { return s.write(cmd, a, b); });
}

int CMDSystemSetting(int cmd, void* arg)
{
    // Whether the data link stands is the dialler's to say, card or no card.
    if (cmd == DEV_GET_LINK_UP) {
        if (!arg)
            return DEV_ERR_BAD_ARGUMENT;
        *static_cast<int*>(arg) = dialler().isUp() ? 1 : 0;
        return DEV_OK;
    }
    return library().run([&](CardSession& s) { return s.systemSetting(cmd, arg); });
}

void DevSetAnnouncementHandler(DevAnnouncementHandler handler, void* context)
{
    // A handler is never seen with another handler's context: it goes first when removed, last when installed.
    if (!handler)
        g_handler.store(nullptr);
    g_handlerContext.store(context);
    g_handler.store(handler);
    setLinkDownListener(handler ? std::function<void()>([] { announce(DEV_ANNOUNCED_LINK_DOWN); })
                                : std::function<void()>());
}

void DevSetPortDiscovery(DevPortDiscovery discovery)
{
    setPortDiscovery(discovery);
}

void DevCancel(int endLink)
{
    PppDialler::cancel(endLink != 0);
    AtChannel::cancelLongCommands();
}

void DevReleaseCard()
{
    library().release();
}
