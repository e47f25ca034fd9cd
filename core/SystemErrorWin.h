#pragma once

#include <QString>

// The system's own words for a Win32 error code (GetLastError()), in the language of the user's Windows.
QString systemErrorText(unsigned long code);
