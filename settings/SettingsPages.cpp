#include "SettingsPages.h"

#include "LangTable.h"

QList<SettingsPageInfo> settingsPages()
{
    return {{SettingsPage::General, ":generalP"}, {SettingsPage::Internet, ":internetP"},
            {SettingsPage::Sms, ":smsP"},         {SettingsPage::Network, ":networkP"},
            {SettingsPage::Pin, ":pinP"},         {SettingsPage::Update, ":downloadP"}};
}

QString settingsPageCaption(SettingsPage page)
{
    switch (page) {
    case SettingsPage::General:
        return langText(Lang::NormalSetup);
    case SettingsPage::Internet:
        return QStringLiteral("Internet");
    case SettingsPage::Sms:
        return QStringLiteral("SMS");
    case SettingsPage::Network:
        return langText(Lang::Network);
    case SettingsPage::Pin:
        return QStringLiteral("PIN");
    case SettingsPage::Update:
        return langText(Lang::Update);
    }
    return {};
}
