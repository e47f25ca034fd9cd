#include "Dialler.h"

#include <QMap>

#include <atomic>
#include <mutex>

namespace {

std::atomic<Dialler*> g_installed{nullptr};
std::recursive_mutex g_listenerMutex; // a listener may remove itself
std::function<void()> g_linkDown;
QMap<int, std::function<void()>> g_linkDownListeners;
int g_nextToken = 1;

} // namespace

Dialler& dialler()
{
    Dialler* d = g_installed.load();
    return d ? *d : platformDialler();
}

void setDialler(Dialler* d)
{
    g_installed.store(d);
}

void setLinkDownListener(std::function<void()> listener)
{
    const std::lock_guard<std::recursive_mutex> lock(g_listenerMutex);
    g_linkDown = std::move(listener);
}

int addLinkDownListener(std::function<void()> listener)
{
    const std::lock_guard<std::recursive_mutex> lock(g_listenerMutex);
    g_linkDownListeners.insert(g_nextToken, std::move(listener));
    return g_nextToken++;
}

void removeLinkDownListener(int token)
{
    const std::lock_guard<std::recursive_mutex> lock(g_listenerMutex);
    g_linkDownListeners.remove(token);
}

// The listeners are called under the lock, so that one removed is never called afterwards; they only hand
// the news over.
void notifyLinkDown()
{
    const std::lock_guard<std::recursive_mutex> lock(g_listenerMutex);
    if (g_linkDown)
        g_linkDown();
    const QMap<int, std::function<void()>> listeners = g_linkDownListeners;
    for (const auto& listener : listeners)
        listener();
}
