#pragma once

#include "Transport.h"

#include <QString>

#include <memory>

// Opens the card's control port: a serial device path, opened raw and exclusively so that no second
// program interleaves commands, or "tcp:HOST:PORT". On failure `*result` says why: DEV_ERR_NO_CARD,
// DEV_ERR_PORT_BUSY or DEV_ERR_PERMISSION.
std::unique_ptr<Transport> openPortTransport(const QString& port, int* result);

// A network-shared port as AppSetting.ini or the environment names it:
//   "tcp:" HOST ":" PORT      HOST a name, an IPv4 address or "[" IPv6 address "]", PORT 1 to 65535
// False when `port` is not of that form.
struct TcpPortName {
    QString host;
    quint16 port = 0;
};
bool parseTcpPortName(const QString& port, TcpPortName* name);
