#pragma once

#include <QString>

// The folder that holds the program's files: $CARDSUITE_HOME when set, else the XDG data location
// (~/.local/share/cardsuite).
QString dataDirectory();

// Creates the data folder when missing and makes it the working directory, so every file of the program
// is found by its plain name. False, with the reason in `error`, when that is not possible.
bool enterDataDirectory(QString* error);
