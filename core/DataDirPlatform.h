#pragma once

#include <QString>

// The parts of the data folder that differ between systems; DataDir.cpp holds what they share.

// The folder used when $CARDSUITE_HOME is not set.
QString defaultDataDirectory();

// Narrows who may read the data folder and the program's files in it, where the system needs it done.
void closeDataFolderToOthers(const QString& dir);
