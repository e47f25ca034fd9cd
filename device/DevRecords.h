#pragma once

class CardSession;

// DevCommand's commands on a typed card session: the C arguments become typed calls, the typed results
// become the library's records and texts (CardResults). Unknown commands and missing arguments are refused
// before anything reaches the card.
int devRead(CardSession& session, int cmd, void* a, void* b);
int devWrite(CardSession& session, int cmd, void* a, int b);
int devSystemSetting(CardSession& session, int cmd, void* arg);
