#pragma once

// Steps of the program's start and end that the entry point takes and tests drive on their own.

// However long the card takes, the program is gone this soon after it was asked to end.
inline constexpr int CardWorkBoundMs = 1500;

// The language for a box shown before the settings are loaded: AppSetting.ini's when it can be read.
int languageBeforeSettings();

// A data folder (the working directory) that cannot be written: one box that says which and why, then
// the program runs with logging and saving off.
void checkDataFolder();

// The card's work at exit: a dial under way is abandoned (its pppd ended), a standing link is hung up on
// the card thread, which owns pppd. True when the card thread finished within `boundMs`; false when a
// command still holds it, in which case the link's pppd has been ended from here and the caller must leave
// without waiting for that thread.
bool finishCardWork(int boundMs);
