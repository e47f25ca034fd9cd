/*
 * Picks the card's ports from the first source with a control port: environment, then the named
 * ports, then discovery.
 */
#include "CardPorts.h"

namespace {

CardPorts fromEnvironment()
{
    return {qEnvironmentVariable("CARDSUITE_CONTROL_PORT"), qEnvironmentVariable("CARDSUITE_MODEM_PORT")};
}

} // namespace

int chooseCardPorts(const CardPorts& named, const CardPortDiscovery& discover, CardPorts* out)
{
    CardPorts ports = fromEnvironment();
    // Each step replaces the whole pair, so an environment modem port without a control port is
    // dropped.
    if (ports.control.isEmpty())
        ports = named;
    if (ports.control.isEmpty() && discover)
        ports = discover();
    if (ports.control.isEmpty())
        return DEV_ERR_NO_CARD;
    if (ports.modem.isEmpty())
        ports.modem = ports.control;
    *out = ports;
    return DEV_OK;
}
