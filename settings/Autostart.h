#pragma once

#include <QString>

// Starting with the user's session through an XDG autostart entry ($XDG_CONFIG_HOME/autostart, by default
// ~/.config/autostart): the desktop's session manager starts every entry found there at login.
//
// On Windows the entry is the value "cardsuite" under HKCU\Software\Microsoft\Windows\CurrentVersion\Run,
// the quoted path of the program: Explorer starts every command listed there when the user logs on.
class Autostart
{
public:
    // The entry's path.
    static QString entryPath();
    static bool isEnabled();
    // Writes the entry (starting `program`) or removes it. False, with the reason in `error`, on failure.
    static bool setEnabled(bool enabled, const QString& program, QString* error = nullptr);
};
