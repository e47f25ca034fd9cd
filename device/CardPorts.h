#pragma once

#include "devcommand.h"

#include <QString>

// Where the card is: its control port (AT commands) and modem port (the data link). A port is a device
// path ("/dev/ttyUSB2") or "tcp:HOST:PORT" (a card shared by ser2net, or the simulator).
struct CardPorts {
    QString control;
    QString modem;
};

// The environment's CARDSUITE_CONTROL_PORT and CARDSUITE_MODEM_PORT (a run on the card simulator sets
// them) when set; else AppSetting.ini in the working directory, group "Card", keys "ControlPort" and
// "ModemPort"; else the installed port discovery. DEV_OK, or DEV_ERR_NO_CARD when neither names a control port. A
// missing modem port is the control port (single-port cards).
int findCardPorts(CardPorts* ports);

void setPortDiscovery(DevPortDiscovery discovery);
