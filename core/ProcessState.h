#pragma once

#include <atomic>

// The program has been asked to end (SIGTERM at logout, SIGINT, SIGHUP). From then on no message box is
// shown and start-up does not enter the event loop: nothing may hold the program up.
std::atomic_bool& quitRequested();

// Whether the data folder takes writes. Start-up switches this off when the folder cannot be written (and
// says so once): nothing is logged or saved after that, instead of failing at every line.
bool savingEnabled();
void setSavingEnabled(bool enabled);
