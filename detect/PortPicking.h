#pragma once

#include <string>
#include <vector>

// One named serial port of the attached USB devices, in the order the platform layer found them: a device
// record's own port, then its functions'.
struct NamedPort {
    std::string friendlyName; // UTF-8; empty when the port has none
    int number = 0;
    bool isFunction = false;
    bool hasNumber = false; // the port's number is known (Windows: COM numbers start at 1; Linux: ttyUSB0 is 0)
};

// Positions in the list of the chosen ports; -1 when not found.
struct PortPick {
    int modem = -1;
    int control = -1;
};

// The port choice by friendly names: a name holding "qel control port" (in any letter case) is the control
// port, one holding "qel hspa modem" the modem port; a function is tested for the modem name only when the
// control name did not match; a later match wins; the walk stops, before the next named port, once both
// chosen ports have a number.
PortPick pickPortsByName(const std::vector<NamedPort>& ports);
