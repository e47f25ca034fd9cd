#include "DesktopNotifier.h"

#include <QSystemTrayIcon>

namespace {

// How long a balloon stays; Windows may keep it longer while the user is away and shorten it by its
// accessibility settings.
constexpr int kBalloonMs = 10000;

QSystemTrayIcon::MessageIcon balloonIcon(DesktopNotifier::Urgency urgency)
{
    switch (urgency) {
    case DesktopNotifier::Urgency::Critical:
        return QSystemTrayIcon::Critical;
    case DesktopNotifier::Urgency::Low:
        return QSystemTrayIcon::NoIcon;
    default:
        return QSystemTrayIcon::Information;
    }
}

QSystemTrayIcon* trayOf(QObject* parent)
{
    return parent ? parent->findChild<QSystemTrayIcon*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

} // namespace

DesktopNotifier::DesktopNotifier(QObject* parent) : DesktopNotifier(trayOf(parent), parent) {}

DesktopNotifier::DesktopNotifier(QSystemTrayIcon* tray, QObject* parent) : QObject(parent), m_tray(tray)
{
    if (m_tray)
        connect(m_tray, &QSystemTrayIcon::messageClicked, this, &DesktopNotifier::balloonClicked);
}

// A balloon needs the icon in the notification area: while it is hidden there is nothing to show one from.
bool DesktopNotifier::isAvailable() const
{
    return m_tray && m_tray->isVisible() && QSystemTrayIcon::supportsMessages();
}

// Balloons show plain text, so the body needs no escaping.
bool DesktopNotifier::notify(const QString& summary, const QString& body, Urgency urgency, const QString& target)
{
    if (!isAvailable())
        return false;
    // The new balloon replaces the one shown: a click can only be on the newest.
    m_targets.clear();
    ++m_lastId;
    if (!target.isEmpty())
        m_targets.insert(m_lastId, target);
    m_tray->showMessage(summary, body, balloonIcon(urgency), kBalloonMs);
    return true;
}

void DesktopNotifier::balloonClicked()
{
    const auto it = m_targets.constFind(m_lastId);
    if (it == m_targets.constEnd())
        return;
    const QString target = *it;
    m_targets.clear(); // the balloon has gone with the click
    emit activated(target);
}
