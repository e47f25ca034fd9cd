#include "ConnectionFlag.h"

ConnectionFlag& ConnectionFlag::operator=(bool value)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_value.store(value);
    }
    m_changed.notify_all();
    return *this;
}

bool ConnectionFlag::waitForChange(bool seen, const std::atomic_bool& stop)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [&] { return m_value.load() != seen || stop.load(); });
    return m_value.load();
}

void ConnectionFlag::wake()
{
    {
        // Taken so that a waiter between its test and its sleep does not miss the call.
        const std::lock_guard<std::mutex> lock(m_mutex);
    }
    m_changed.notify_all();
}

ConnectionFlag& connectionFlag()
{
    static ConnectionFlag flag;
    return flag;
}
