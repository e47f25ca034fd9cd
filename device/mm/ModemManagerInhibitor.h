#pragma once

#include <QDBusConnection>
#include <QString>

// ModemManager, where it runs, opens every modem it finds and talks to it; two programs sending AT commands
// on one port garble each other's replies. While cardsuite uses the card it asks ModemManager to let go of
// it (InhibitDevice); ModemManager takes the card back when the inhibition is released or when this
// program's bus connection ends.
class ModemManagerInhibitor
{
public:
    enum class Result {
        NoBus,      // no system bus (a container, CI): nothing to do
        NotRunning, // ModemManager is not there
        NotManaged, // ModemManager does not hold this port
        Inhibited,  // ModemManager let go of the card
        Refused     // ModemManager holds the card and would not let go; `detail` says why
    };

    explicit ModemManagerInhibitor(QDBusConnection bus = QDBusConnection::systemBus());
    ~ModemManagerInhibitor();

    // Asks ModemManager to let go of the modem that owns the tty `portName` (e.g. "ttyUSB2").
    Result inhibit(const QString& portName, QString* detail);
    // Gives the card back to ModemManager.
    void release();

private:
    QString modemDeviceOf(const QString& portName) const;

    QDBusConnection m_bus;
    QString m_inhibited; // the device uid ModemManager let go of
};
