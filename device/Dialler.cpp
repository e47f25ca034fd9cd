#include "Dialler.h"

#include "PppCardDialler.h"

#include <atomic>

namespace {

std::atomic<Dialler*> g_installed{nullptr};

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
