#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

// True while a data connection stands: set by a successful dial, cleared by a successful hang-up.
// Written on the GUI thread; the status worker sleeps until it changes instead of looking at it.
class ConnectionFlag
{
public:
    ConnectionFlag& operator=(bool value);
    operator bool() const { return m_value.load(); }
    bool load() const { return m_value.load(); }

    // Blocks until the flag differs from `seen` or `stop` is true (whoever sets `stop` calls wake());
    // returns the flag.
    bool waitForChange(bool seen, const std::atomic_bool& stop);
    void wake();

private:
    std::atomic_bool m_value{false};
    std::mutex m_mutex;
    std::condition_variable m_changed;
};

ConnectionFlag& connectionFlag();
