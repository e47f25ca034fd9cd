#pragma once

#include "devcommand.h"

#include <QString>

#include <functional>

// Where the card is: its control port (AT commands) and modem port (the data link). A port is a device
// path ("/dev/ttyUSB2") or "tcp:HOST:PORT" (a card shared by ser2net, or the simulator).
struct CardPorts {
    QString control;
    QString modem;
};

// Finds the card on this machine (the USB devices' tty interfaces): ports with an empty control port when
// there is none. Asked only when nothing names the ports, since it may probe each port with "AT".
using CardPortDiscovery = std::function<CardPorts()>;

// The one rule for where the card is. The environment's CARDSUITE_CONTROL_PORT and CARDSUITE_MODEM_PORT (a
// run on the card simulator sets them) come first; then `named`, the ports the user's settings name; then
// `discover`, which may be empty. The modem port comes from the same place as the control port, and a missing
// one is the control port (single-port cards). DEV_OK with `out` filled, or DEV_ERR_NO_CARD when nothing
// names a control port. Opens no file: the caller reads the settings.
int chooseCardPorts(const CardPorts& named, const CardPortDiscovery& discover, CardPorts* out);
