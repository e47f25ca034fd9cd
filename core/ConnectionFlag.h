#pragma once

#include <atomic>

// True while a data connection stands: set by a successful dial, cleared by a successful hang-up.
// Written on the GUI thread, read by the status worker.
std::atomic_bool& connectionFlag();
