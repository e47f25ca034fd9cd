#pragma once

#include "Card.h"
#include "E2eCard.h"

// Tests of the program on the simulator: each new simulator (E2eCard) releases the program's card object as
// well as the library's, so no port of an earlier simulator is held into the next case.
inline const bool g_programCardReleased = [] {
    e2eAlsoRelease() = [] { Card::instance().release(); };
    return true;
}();
