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
    {
        QMutexLocker lock(&m_mutex);
        m_stop = true;
        m_wake.wakeAll();
    }
    wait();
}

void d_thread::run()
{
    // The windows start out showing "Disconnected", so only a difference from that is news.
    bool shown = false;
    QMutexLocker lock(&m_mutex);
    while (!m_stop) {
        const bool connected = connectionFlag().load();
        if (connected != shown) {
            shown = connected;
            emit connectionChanged(connected);
        }
        m_wake.wait(&m_mutex, PollMs);
    }
}
