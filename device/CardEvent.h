#pragma once

#include "CardTypes.h"

#include <QByteArrayView>

// Something the card announced on its own, as the session or the host saw it: the typed form of the
// DEV_ANNOUNCED_ bits.
struct CardEvent {
    enum class Kind {
        MessageArrived,
        StatusReportArrived,
        RegistrationChanged,
        SignalChanged,
        SimStateChanged,
        CardGone,
        UssdArrived
    };
    Kind kind = Kind::MessageArrived;
    // Where a message or status report was stored (+CMTI / +CDSI); -1 for one delivered straight (+CMT, +CDS).
    CardStorage storage = CardStorage::Other;
    int index = -1;
    int rssi = 99;   // SignalChanged: 0..31 where the code carries it, else 99
    UssdAnswer ussd; // UssdArrived: what the network sent outside a request of ours
};

// The storage a +CMTI / +CDSI <mem> names (3GPP TS 27.005 3.1): "SM" the SIM, "ME" and "MT" the card's own
// memory, anything else (a broadcast or status report store) Other.
CardStorage cardStorageOf(QByteArrayView mem);
