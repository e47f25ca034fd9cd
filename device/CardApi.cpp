/*
 * Forwards card calls to the DevCommand entry points, unless a test installed another CardApi. The
 * installed pointer is an atomic that is loaded on each cardApi() call, and a null pointer falls
 * back to the real library.
 */
#include "CardApi.h"

#include "devcommand.h"

#include <atomic>

namespace {

class DevCommandApi final : public CardApi
{
public:
    int read(int cmd, void* a, void* b) override { return CMDRead(cmd, a, b); }
    int write(int cmd, void* a, int b) override { return CMDWrite(cmd, a, b); }
    int systemSetting(int cmd, void* arg) override { return CMDSystemSetting(cmd, arg); }
    void cancel(bool endLink) override { DevCancel(endLink ? 1 : 0); }
};

DevCommandApi g_real;
std::atomic<CardApi*> g_installed{nullptr};

} // namespace

CardApi& cardApi()
{
    CardApi* api = g_installed.load();
    return api ? *api : g_real;
}

void setCardApi(CardApi* api)
{
    g_installed.store(api);
}
