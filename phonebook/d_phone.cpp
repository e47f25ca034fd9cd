#include "d_phone.h"

#include "LangTable.h"

d_phone::d_phone(QWidget* parent) : FramedWindow(langText(Lang::PhoneBook), QStringLiteral(":settingBack"), parent)
{
    setObjectName(QStringLiteral("d_phone"));
}

void d_phone::d_resh()
{
    // The window shows no contacts yet, so there is nothing to rebuild.
}
