#pragma once

#include <QObject>

#include <functional>

// Whether a data card is there, kept up to date as devices come and go. Looking for the card walks the USB
// devices and may ask a port whether it answers AT, so it runs on the card thread.
class CardPresence : public QObject
{
    Q_OBJECT
public:
    explicit CardPresence(QObject* parent = nullptr);

    // Runs on the card thread: true when a card is there. Tests replace it; by default it is
    // cardIsAttached().
    std::function<bool()> finder;

    // The program runs on the card simulator ($CARDSUITE_SIMULATED=1 at start, set by the start script).
    bool isSimulated() const { return m_simulated; }
    bool isKnown() const { return m_known; }
    bool cardFound() const { return m_found; }

public slots:
    // Looks for the card again.
    void refresh();
    // A serial device came or went: the card library lets go of the card it had (its ports may be gone
    // or renamed) and the card is looked for anew.
    void deviceChanged(const QString& action, const QString& node);

signals:
    void changed(bool found);

private:
    bool m_simulated = false;
    bool m_known = false;
    bool m_found = false;
};

// The ports the card library would use: $CARDSUITE_CONTROL_PORT, else AppSetting.ini [Card] ControlPort,
// else the USB devices. True when that port is there.
bool cardIsAttached();

// The card library's port discovery (DevSetPortDiscovery): the USB devices' modem and control ports.
int discoverCardPorts(char* controlPort, int controlSize, char* modemPort, int modemSize);
