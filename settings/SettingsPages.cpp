#include "SettingsPages.h"

#include "LangTable.h"

QList<SettingsPageInfo> settingsPages()
{
    return {{SettingsPage::General, ":generalP"}, {SettingsPage::Internet, ":internetP"},
            {SettingsPage::Sms, ":smsP"},         {SettingsPage::Network, ":networkP"},
            {SettingsPage::Pin, ":pinP"},         {SettingsPage::Update, ":downloadP"}};
}

namespace {

QString tableText(SettingsPage page)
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

} // namespace

// Some entries of the table carry blanks that centred them on the old picture buttons; the column aligns
// its captions itself.
QString settingsPageCaption(SettingsPage page)
{
    return tableText(page).trimmed();
}
