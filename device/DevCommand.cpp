#include "devcommand.h"

#include "AppSettings.h"
#include "AtChannel.h"
#include "CardHost.h"
#include "CardPorts.h"
#include "DevRecords.h"
#include "Dialler.h"

#include <atomic>

// The three entry points: a thin C adapter over one card host. The host opens the card at first use and
// again after the card was gone; calls from several threads run one after another. The records and texts
// are made from the session's typed answers (DevRecords.cpp).
namespace {

std::atomic<DevAnnouncementHandler> g_handler{nullptr};
std::atomic<void*> g_handlerContext{nullptr};
std::atomic<DevPortDiscovery> g_discovery{nullptr};

void announce(int what)
{
    const DevAnnouncementHandler handler = g_handler.load();
    if (handler && what)
        handler(g_handlerContext.load(), what);
}

// The caller's discovery hook, through its C buffers.
CardPorts discovered()
{
    const DevPortDiscovery discovery = g_discovery.load();
    if (!discovery)
        return {};
    char control[256] = {};
    char modem[256] = {};
    if (discovery(control, sizeof control - 1, modem, sizeof modem - 1) != 0)
        return {};
    return {QString::fromLocal8Bit(control), QString::fromLocal8Bit(modem)};
}

// Read again at every opening of the card, so that ports named while the library is loaded count.
int devCommandPorts(CardPorts* ports)
{
    const auto [control, modem] = namedCardPorts();
    return chooseCardPorts({control, modem}, discovered, ports);
}

// The ports by the card-port rule: the environment, AppSetting.ini, else the installed discovery.
CardHost& host()
{
    static CardHost instance(devCommandPorts, {announce, {}});
    return instance;
}

} // namespace

int CMDRead(int cmd, void* a, void* b)
{
    return host().run([&](CardSession& s) { return devRead(s, cmd, a, b); });
}

int CMDWrite(int cmd, void* a, int b)
{
    // Hanging up is the dialler's business and must work when the control port is no longer there.
    if (cmd == DEV_WRITE_DIAL && a && static_cast<const DevDialRecord*>(a)->operation == DEV_DIAL_HANGUP)
        return dialler().hangUp();
    return host().run([&](CardSession& s) { return devWrite(s, cmd, a, b); });
}

int CMDSystemSetting(int cmd, void* arg)
{
    // Whether the data link stands is the dialler's to say, card or no card.
    if (cmd == DEV_GET_LINK_UP) {
        if (!arg)
            return DEV_ERR_BAD_ARGUMENT;
        *static_cast<int*>(arg) = dialler().isUp() ? 1 : 0;
        return DEV_OK;
    }
    return host().run([&](CardSession& s) { return devSystemSetting(s, cmd, arg); });
}

void DevSetAnnouncementHandler(DevAnnouncementHandler handler, void* context)
{
    // A handler is never seen with another handler's context: it goes first when removed, last when installed.
    if (!handler)
        g_handler.store(nullptr);
    g_handlerContext.store(context);
    g_handler.store(handler);
    setLinkDownListener(handler ? std::function<void()>([] { announce(DEV_ANNOUNCED_LINK_DOWN); })
                                : std::function<void()>());
}

void DevSetPortDiscovery(DevPortDiscovery discovery)
{
    g_discovery.store(discovery);
}

void DevCancel(int endLink)
{
    cancelDial(endLink != 0);
    AtChannel::cancelLongCommands();
}

void DevReleaseCard()
{
    host().release();
}
