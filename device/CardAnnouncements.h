#pragma once

#include <QObject>

// What the card announces on its own, as signals on the GUI thread: the card library calls its handler
// when the card sends an unsolicited code (a message, a registration, the signal) or its port goes away,
// and this object hands that over. Windows and stores follow these signals instead of asking the card on
// a timer. Tests emit the signals through announce().
class CardAnnouncements : public QObject
{
    Q_OBJECT
public:
    // The process-wide object; the first call (on the GUI thread) installs the library's handler.
    static CardAnnouncements& instance();

    // Emits the signals for the DEV_ANNOUNCED_ bits of `what` (devcommand.h).
    void announce(int what);

signals:
    void messageArrived();
    void statusReportArrived();
    void registrationChanged();
    void signalChanged();
    void simStateChanged();
    void cardGone();
    void linkDown();

private:
    CardAnnouncements();
    ~CardAnnouncements() override;
};
