#include "CardPresence.h"

#include "CardThread.h"
#include "DetectedPorts.h"
#include "DeviceMonitor.h"
#include "devcommand.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace {

bool portIsThere(const QString& port)
{
    return port.startsWith(QLatin1String("tcp:")) || QFileInfo::exists(port);
}

} // namespace

bool cardIsAttached()
{
    const QString fromEnvironment = qEnvironmentVariable("CARDSUITE_CONTROL_PORT");
    if (!fromEnvironment.isEmpty())
        return portIsThere(fromEnvironment);
    const QString configured = QSettings(QStringLiteral("AppSetting.ini"), QSettings::IniFormat)
                                   .value(QStringLiteral("Card/ControlPort"))
                                   .toString();
    if (!configured.isEmpty())
        return portIsThere(configured);
    return detectCardPorts().found();
}

int discoverCardPorts(char* controlPort, int controlSize, char* modemPort, int modemSize)
{
    const DetectedPorts ports = detectCardPorts();
    if (!ports.found())
        return 1;
    const QByteArray control = QFile::encodeName(ports.control->devicePath);
    const QByteArray modem = QFile::encodeName(ports.modem->devicePath);
    if (control.size() >= controlSize || modem.size() >= modemSize)
        return 1;
    qstrncpy(controlPort, control.constData(), size_t(controlSize));
    qstrncpy(modemPort, modem.constData(), size_t(modemSize));
    return 0;
}

CardPresence::CardPresence(QObject* parent)
    : QObject(parent), finder(cardIsAttached),
      m_simulated(qEnvironmentVariable("CARDSUITE_SIMULATED") == QLatin1String("1"))
{
}

void CardPresence::refresh()
{
    const std::function<bool()> find = finder;
    CardThread::instance().run(
        this, [find] { return find() ? 1 : 0; },
        [this](int found) {
            const bool changedState = !m_known || m_found != (found != 0);
            m_known = true;
            m_found = found != 0;
            if (changedState)
                emit changed(m_found);
        });
}

void CardPresence::deviceChanged(const QString& action, const QString& node)
{
    qCDebug(lcDevice) << "device change:" << action << node;
    if (action != QLatin1String("add") && action != QLatin1String("remove"))
        return;
    CardThread::instance().run(
        this,
        [] {
            DevReleaseCard();
            return 0;
        },
        [](int) {});
    refresh();
}
