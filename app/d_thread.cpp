#include "d_thread.h"

#include "ConnectionFlag.h"

d_thread::d_thread(QObject* parent) : QThread(parent)
{
    setObjectName(QStringLiteral("status"));
}

d_thread::~d_thread()
{
    stop();
}

void d_thread::stop()
{
    m_stop.store(true);
    connectionFlag().wake();
    wait();
}

void d_thread::run()
{
    // The windows start out showing "Disconnected", so only a difference from that is news.
    bool shown = false;
    while (!m_stop.load()) {
        const bool connected = connectionFlag().waitForChange(shown, m_stop);
        if (connected != shown && !m_stop.load()) {
            shown = connected;
            emit connectionChanged(connected);
        }
    }
}
