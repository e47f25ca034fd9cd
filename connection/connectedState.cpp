#include "connectedState.h"

#include "LangTable.h"

connectedState::connectedState(QWidget* parent)
    : FramedWindow(langText(Lang::SpeedFlow), QStringLiteral(":/images/level2_bg.BMP"), parent)
{
    setObjectName(QStringLiteral("connectedState"));
}
