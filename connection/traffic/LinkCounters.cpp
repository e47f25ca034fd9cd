#include "LinkCounters.h"

#include <QFile>

int LinkCounters::read(const QString& name, Base& base, const char* file)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.')))
        return 0;
    QFile counter(m_root + QLatin1Char('/') + name + QStringLiteral("/statistics/") + QLatin1String(file));
    if (!counter.exists())
        return 0; // the interface went with its link
    if (!counter.open(QIODevice::ReadOnly))
        return -1;
    bool ok = false;
    const std::uint64_t value = counter.readAll().trimmed().toULongLong(&ok);
    if (!ok)
        return -1;
    if (base.name != name || value < base.start) {
        // Another interface, or this one made anew: its counting starts here.
        base.name = name;
        base.start = value;
    }
    // Kept to 32 bits as the dial-up interface's own counters are; the account takes their wrap.
    return static_cast<int>(static_cast<std::uint32_t>(value - base.start));
}
