#pragma once

class QCoreApplication;

// SIGTERM (logout, shutdown), SIGINT and SIGHUP end the program the ordinary way, from wherever it is: the
// start-up's first boxes, a dialog, the event loop. The handler only writes a byte; on the GUI thread that
// sets quitRequested() and leaves every event loop that runs, the boxes' own among them.
void quitOnTerminationSignals(QCoreApplication& app);
