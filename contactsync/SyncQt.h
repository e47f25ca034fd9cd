#pragma once

// Between Qt's texts and dates and the portable core's, for the Linux layer and the tests.
#include "SyncCore.h"

#include <QDateTime>
#include <QString>

// A null QString is a null string.
inline std::optional<SyncText> toSyncText(const QString& text)
{
    if (text.isNull())
        return std::nullopt;
    return SyncText(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
}

inline QString fromSyncText(const std::optional<SyncText>& text)
{
    if (!text)
        return {};
    return QString::fromUtf16(text->data(), static_cast<qsizetype>(text->size()));
}

inline SyncVariant syncString(const QString& text)
{
    return SyncVariant::string(toSyncText(text));
}

// The date in local time; an invalid QDateTime cannot be converted.
inline SyncVariant syncDate(const QDateTime& when)
{
    if (!when.isValid())
        return SyncVariant::dateTime(std::nullopt);
    const QDateTime local = when.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    return SyncVariant::dateTime(SyncDateTime{d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()});
}
