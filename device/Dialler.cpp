#include "Dialler.h"

#include "PppCardDialler.h"

#include <atomic>
#include <mutex>

namespace {

std::atomic<Dialler*> g_installed{nullptr};
std::mutex g_listenerMutex;
std::function<void()> g_linkDown;

} // namespace

Dialler& dialler()
{
    Dialler* d = g_installed.load();
    if (d)
        return *d;
    static PppCardDialler ppp;
    return ppp;
}

void setDialler(Dialler* d)
{
    g_installed.store(d);
}

void setLinkDownListener(std::function<void()> listener)
{
    const std::lock_guard<std::mutex> lock(g_listenerMutex);
    g_linkDown = std::move(listener);
}

void notifyLinkDown()
{
    std::function<void()> listener;
    {
        const std::lock_guard<std::mutex> lock(g_listenerMutex);
        listener = g_linkDown;
    }
    if (listener)
        listener();
}
