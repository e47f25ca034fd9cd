#pragma once

#include <QLoggingCategory>
#include <QObject>
#include <QString>

#include <memory>

// Debug lines about devices coming and going; off unless QT_LOGGING_RULES="cardsuite.device.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcDevice)

// Tells when a serial device (the ports a data card brings) comes or goes. It only reports; what a change
// means is for the listener to decide.
class DeviceMonitor : public QObject
{
    Q_OBJECT
public:
    explicit DeviceMonitor(QObject* parent = nullptr);
    ~DeviceMonitor() override;

    // False when the system offers no notifications (then nothing is ever reported).
    bool isActive() const;

signals:
    // `action` is "add", "remove", "change", ...; `node` the device file ("/dev/ttyUSB2") or its name.
    void deviceChanged(const QString& action, const QString& node);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
