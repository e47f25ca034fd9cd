#pragma once

#include "ConnectionProfile.h"

#include <QString>

#include <functional>

// The data connection's other half: whatever brings the packet link up on the card's modem port (pppd on
// Linux). The card library prepares the card over AT commands and then hands over to the dialler.
struct DialRequest {
    QString modemPort; // device path or tcp:HOST:PORT
    QString number;    // "*99#"
    // A fixed profile (autoApn false): an automatic one has been resolved by the card library, so its APN
    // is the one in use (empty: the card's own default context) and its login is that APN's.
    ConnectionProfile profile;
};

class Dialler
{
public:
    virtual ~Dialler() = default;
    // Both block until the link is up / down and answer a DevCommand result (devcommand.h).
    virtual int connect(const DialRequest& request) = 0;
    virtual int hangUp() = 0;
    // True while the link it brought up stands (it may drop on its own: the network, a pulled card).
    virtual bool isUp() = 0;
};

// The process-wide dialler: the platform's own (platformDialler()) unless another one is installed.
Dialler& dialler();
// The dialler of the platform being built: pppd on the modem port on Linux (PppCardDialler), the system's
// RAS over the card's modem device on Windows (RasDialler). Created on first use.
Dialler& platformDialler();
// Installs `d` (not owned); null goes back to pppd.
void setDialler(Dialler* d);

// Abandons a dial in progress, from any thread: the platform's dialler ends the call it started and its
// connect() answers DEV_ERR_CANCELLED; with `endLink` a standing link is ended too (the program is leaving
// and cannot wait for the thread that owns the dialler). The request holds until clearDialCancel(), which a
// new dial calls first, so that a dial that has not reached the dialler yet stops before it.
void cancelDial(bool endLink);
void clearDialCancel();
bool dialCancelRequested();

// Called when a link went down without a hang-up (pppd ended: the network dropped the call, NO CARRIER,
// the card was pulled out), on the thread that owns the dialler. Empty: nobody listens.
void setLinkDownListener(std::function<void()> listener);
// Further listeners beside that one (the card object's, while DevCommand keeps its own): a token for removing it.
int addLinkDownListener(std::function<void()> listener);
void removeLinkDownListener(int token);
void notifyLinkDown();
