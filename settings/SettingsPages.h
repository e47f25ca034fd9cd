#pragma once

#include <QList>
#include <QString>

// The pages of the settings window, in the order of the navigation column.
enum class SettingsPage { General, Internet, Sms, Network, Pin, Update };

struct SettingsPageInfo {
    SettingsPage page;
    const char* icon; // resource name of the navigation icon
};

QList<SettingsPageInfo> settingsPages();

// The entry's caption in the current interface language; "Internet", "SMS" and "PIN" read the same in all.
QString settingsPageCaption(SettingsPage page);
