/*
 * Whitens a widget's text through its palette, and touches its font only when a pixel size or bold
 * is asked for.
 */
#include "FrameText.h"

#include <QPalette>
#include <QWidget>

void setWhiteText(QWidget* widget, int pixelSize, bool bold)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::All, QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::All, QPalette::Text, Qt::white);
    widget->setPalette(palette);
    // With neither asked for, the font stays as inherited.
    if (pixelSize <= 0 && !bold)
        return;
    QFont font = widget->font();
    if (pixelSize > 0)
        font.setPixelSize(pixelSize);
    font.setBold(bold);
    widget->setFont(font);
}
