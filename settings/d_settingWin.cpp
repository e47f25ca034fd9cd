#include "d_settingWin.h"

#include "LangTable.h"

d_settingWin::d_settingWin(QWidget* parent)
    : FramedWindow(langText(Lang::Setting), QStringLiteral(":settingBack"), parent)
{
    setObjectName(QStringLiteral("d_settingWin"));
}

void d_settingWin::d_resh()
{
    // The window holds no pages yet, so there is nothing to bring up to date.
}
