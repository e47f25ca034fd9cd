/*
 * Wraps an INI file in QSettings so that each call reads, writes or removes one string value in a
 * group, with keys matched in any letter case. It also checks whether raw bytes look like INI
 * text, and turns stored text into integers. Every value call opens its group and closes it again,
 * so no group stays open for the next call.
 */
#include "d_setINI.h"

#include "AppSettings.h"

#include <QDate>
#include <QSettings>
#include <QStringDecoder>

#include <algorithm>

d_setINI::d_setINI(const QString& fileName) : m_settings(std::make_unique<QSettings>(fileName, QSettings::IniFormat)) {}

d_setINI::~d_setINI() = default;

QString iniValueAnyCase(const QSettings& settings, const QString& key)
{
    if (settings.contains(key))
        return settings.value(key).toString();
    // Reached only when the key as given is missing, so of two spellings in the file the given one
    // wins. Otherwise the first child key that is equal ignoring case is used.
    const QStringList keys = settings.childKeys();
    for (const QString& candidate : keys) {
        if (candidate.compare(key, Qt::CaseInsensitive) == 0)
            return settings.value(candidate).toString();
    }
    return {};
}

QString d_setINI::readValue(const QString& group, const QString& key) const
{
    m_settings->beginGroup(group);
    const QString text = iniValueAnyCase(*m_settings, key);
    m_settings->endGroup();
    return text;
}

void d_setINI::writeValue(const QString& group, const QString& key, const QString& text)
{
    m_settings->beginGroup(group);
    m_settings->setValue(key, text);
    m_settings->endGroup();
}

void d_setINI::removeValue(const QString& group, const QString& key)
{
    m_settings->beginGroup(group);
    const QStringList keys = m_settings->childKeys();
    // Every spelling that is equal ignoring case is removed, not only the first, so "Password" and
    // "password" both go.
    for (const QString& candidate : keys) {
        if (candidate.compare(key, Qt::CaseInsensitive) == 0)
            m_settings->remove(candidate);
    }
    m_settings->endGroup();
}

void d_setINI::writeDefaults(const QDate& today)
{
    for (const SettingDefault& value : settingDefaults(today))
        writeValue(value.group, value.key, value.text);
}

bool d_setINI::sync()
{
    // status() then reports on this sync, so a file that cannot be written gives false.
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

bool d_setINI::isSound(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return false;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        // Trimming also drops the CR of Windows line ends, so CRLF files pass the checks below.
        const QString line = raw.trimmed();
        // Any control character except tab, such as a NUL from a binary file, fails the whole
        // file.
        if (std::any_of(line.begin(), line.end(), [](QChar c) { return c.unicode() < 0x20 && c != u'\t'; }))
            return false;
        const bool fine = line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#') ||
                          (line.startsWith(u'[') && line.endsWith(u']')) || line.contains(u'=');
        if (!fine)
            return false;
    }
    return true;
}

int iniInt(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    // Text that does not parse as a decimal number gives 0; for example "12a" gives 0.
    return ok ? value : 0;
}
