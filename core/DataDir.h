#pragma once

#include <QString>

// The folder that holds the program's files: $CARDSUITE_HOME when set, else the XDG data location
// (~/.local/share/cardsuite).
QString dataDirectory();

// Creates the data folder when missing and makes it the working directory, so every file of the program
// is found by its plain name. The folder holds the user's messages and contacts: it is closed to other
// users (mode 0700) and so are the files in it (0600), also when an older version left them open.
// False, with the reason in `error`, when that is not possible.
bool enterDataDirectory(QString* error);

// Whether files can be created in the working directory (the data folder once entered): a probe file is
// made and removed. False, with the system's reason in `reason`, when not.
bool workingDirectoryWritable(QString* reason);

// $XDG_RUNTIME_DIR when it is there as the user's own folder closed to everyone else, as the XDG base
// directory rules promise it to be; else `fallback`. For what no other user may see or take first (the
// one-instance lock, a dial's credentials).
QString privateRuntimeFolder(const QString& fallback);
