#pragma once

class QCoreApplication;

// SIGTERM (logout, shutdown), SIGINT and SIGHUP end the program the ordinary way, from wherever it is: the
// start-up's first boxes, a dialog, the event loop. The handler only writes a byte; on the GUI thread that
// sets quitRequested() and leaves every event loop that runs, the boxes' own among them.
//
// Windows has no such signals: there the console's control events (Ctrl-C, Ctrl-Break, its window closed,
// logoff, shutdown) and the end of the user's session take the same way out.
void quitOnTerminationSignals(QCoreApplication& app);
