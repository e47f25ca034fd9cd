#include "devcommand.h"

#include "CardPorts.h"
#include "CardSession.h"
#include "Dialler.h"
#include "Log.h"
#include "ModemManagerInhibitor.h"
#include "PortTransport.h"
#include "PppDialler.h"

#include <QFileInfo>

#include <memory>
#include <mutex>

// The three entry points over one card session. The session is opened at first use and again after the
// card was gone; calls from several threads run one after another.
namespace {

class CardLibrary
{
public:
    template <typename Command> int run(Command command)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (const int rc = open())
            return rc;
        return command(*m_session);
    }

    // Closes the card's ports and gives the card back to ModemManager; the next command looks for the card
    // anew.
    void release()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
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
        return DEV_OK;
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

    std::mutex m_mutex;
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
