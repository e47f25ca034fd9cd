#include "Dialler.h"

#include "devcommand.h"

#include <atomic>

namespace {

class NoDialler final : public Dialler
{
public:
    int connect(const DialRequest&) override { return DEV_ERR_NO_DIALLER; }
    int hangUp() override { return DEV_ERR_NO_DIALLER; }
};

NoDialler g_none;
std::atomic<Dialler*> g_installed{nullptr};

} // namespace

Dialler& dialler()
{
    Dialler* d = g_installed.load();
    return d ? *d : g_none;
}

void setDialler(Dialler* d)
{
    g_installed.store(d);
}
