#pragma once

#include "CardEvent.h"
#include "CardPorts.h"

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class CardSession;
class ModemManagerInhibitor;
class Transport;

// The owner of the card session: opens the card's control port on first use and again after the card was
// gone, asks ModemManager to let go of the card first, runs one command at a time, and between commands
// watches the port for what the card announces. Commands may come from several threads; they run one after
// another.
//
// One host per card: a second host opening the same port in the same process would interleave its commands
// with the first one's.
class CardHost
{
public:
    // Where the card is: a DevCommand result, DEV_OK with `ports` filled when a card is named.
    using PortSource = std::function<int(CardPorts* ports)>;
    struct Listeners {
        // The DEV_ANNOUNCED_ bits, after the command that took them in or from the watch, never under the lock.
        std::function<void(int what)> announced;
        // Each announcement typed, as the session takes it in (under the lock: hand it over, do not call back).
        std::function<void(const CardEvent& event)> event;
    };

    explicit CardHost(PortSource ports, Listeners listeners = {});
    ~CardHost();
    CardHost(const CardHost&) = delete;
    CardHost& operator=(const CardHost&) = delete;

    // Runs `command` on the session, opening the card first where needed; the card's fault when it cannot
    // be opened (the command does not run then).
    int run(const std::function<int(CardSession&)>& command);

    // Closes the card's ports and gives the card back to ModemManager; the next command looks for the card
    // anew.
    void release();

private:
    int keepModemManagerOff(const QString& controlPort);
    int open();
    void startWatch();
    void stopWatch();
    void watch(Transport& transport);
    void tell(int what);
    void logOpening(const QString& port, int rc);

    PortSource m_ports;
    Listeners m_listeners;
    std::timed_mutex m_mutex;
    std::thread m_watch;
    std::atomic_bool m_stopWatch{false};
    bool m_goneBetweenCommands = false; // guarded by m_mutex
    std::unique_ptr<Transport> m_transport;
    std::unique_ptr<CardSession> m_session;
#ifndef Q_OS_WIN
    std::unique_ptr<ModemManagerInhibitor> m_modemManager;
#endif
    QString m_lastOpening;
};
