#include "CardPorts.h"

#include "AppSettings.h"
#include "d_setINI.h"

#include <QFile>

#include <atomic>

namespace {

std::atomic<DevPortDiscovery> g_discovery{nullptr};

int fromDiscovery(CardPorts* ports)
{
    const DevPortDiscovery discovery = g_discovery.load();
    if (!discovery)
        return DEV_ERR_NO_CARD;
    char control[256] = {};
    char modem[256] = {};
    if (discovery(control, sizeof control - 1, modem, sizeof modem - 1) != 0 || control[0] == '\0')
        return DEV_ERR_NO_CARD;
    ports->control = QString::fromLocal8Bit(control);
    ports->modem = QString::fromLocal8Bit(modem);
    return DEV_OK;
}

} // namespace

int findCardPorts(CardPorts* ports)
{
    *ports = {QString::fromLocal8Bit(qgetenv("CARDSUITE_CONTROL_PORT")),
              QString::fromLocal8Bit(qgetenv("CARDSUITE_MODEM_PORT"))};
    const QString file = QString::fromLatin1(AppSettingFile);
    if (ports->control.isEmpty() && QFile::exists(file)) {
        const d_setINI ini(file);
        ports->control = ini.readValue(QStringLiteral("Card"), QStringLiteral("ControlPort")).trimmed();
        ports->modem = ini.readValue(QStringLiteral("Card"), QStringLiteral("ModemPort")).trimmed();
    }
    if (ports->control.isEmpty() && fromDiscovery(ports) != DEV_OK)
        return DEV_ERR_NO_CARD;
    if (ports->modem.isEmpty())
        ports->modem = ports->control;
    return DEV_OK;
}

void setPortDiscovery(DevPortDiscovery discovery)
{
    g_discovery.store(discovery);
}
