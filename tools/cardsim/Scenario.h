#pragma once

#include <QString>

class SimCard;
struct SimFaults;

// Loads a scenario file (format in README.md beside this file) into the card and the fault switches.
// False, with the file and line in `error`, when the file cannot be read or a line makes no sense.
bool loadScenario(const QString& path, SimCard& card, SimFaults& faults, QString* error);

// Applies one fault switch, "name" or "name=value" (slow=MS, noreply, garbage, flood=MS, vanish=N,
// busy=SECONDS); false for an unknown switch or a bad value.
bool applyFault(const QString& sw, SimCard& card, SimFaults& faults);
