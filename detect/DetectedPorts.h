#pragma once

#include "DeviceRecords.h"

#include <functional>
#include <optional>

// One of the card's serial ports.
struct DetectedPort {
    int number = 0;
    QString devicePath; // /dev/ttyUSB2
    QString stableName; // its /dev/serial/by-id name where the system made one, else empty
};

// The card's modem port (the one pppd dials on) and control port (the one AT commands go to).
struct DetectedPorts {
    std::optional<DetectedPort> modem;
    std::optional<DetectedPort> control;
    bool found() const { return modem && control; }
};

// The port choice by friendly names: a function named "... Control Port ..." is the control port, one named
// "... HSPA Modem ..." the modem port, in any letter case, after the maker word "QEL"; a later match wins;
// the walk stops once both are known.
DetectedPorts matchPortsByName(const QList<DeviceRecord>& devices);

// What a serial port answers: nothing, AT (a final result, OK or ERROR, to a bare "AT"), or the questions
// only a control port answers ("+CGMI", "+CMGF=?").
enum class PortAnswer { None, SpeaksAt, Control };
using AtProbe = std::function<PortAnswer(const QString& devicePath)>;

// Finds the card's ports: by friendly names first; where names do not tell, among the serial ports of one
// USB device the last port that answers as a control port (else the last that speaks AT) is the control
// port, and the first other port that speaks AT the modem port (the control port itself when none).
DetectedPorts locateCardPorts(const UsbPlatform& platform, const AtProbe& probe);

// The ports of the card attached to this machine (Linux: sysfs under $CARDSUITE_SYSFS_ROOT or /).
DetectedPorts detectCardPorts();

// The platform layer of this machine, and the AT probe over real serial ports.
const UsbPlatform& systemUsbPlatform();
PortAnswer probeSerialPortForAt(const QString& devicePath);
