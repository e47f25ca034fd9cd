#include "smsManage.h"

#include "LangTable.h"

smsManage::smsManage(QWidget* parent)
    : FramedWindow(langText(Lang::ShortMessage), QStringLiteral(":/images/level2_bg.BMP"), parent)
{
    setObjectName(QStringLiteral("smsManage"));
}
