#pragma once

#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

class QWidget;

// The colour that old-style picture strips use for "no pixel here".
inline constexpr QRgb MagentaKey = 0xFFFF00FF;

// A picture of the program by its resource name (":mainWinBg"). Vector pictures are drawn at their own size,
// or stretched to `size` when one is given; a missing picture is a null image.
QImage loadPicture(const QString& name, const QSize& size = {});

// Every pixel of exactly `key` (alpha included) becomes fully transparent; every other pixel keeps its colour.
QImage keyOut(const QImage& image, QRgb key);

// Frame `x` of a picture strip: the w x h rectangle at (x, 0) with the magenta key made transparent.
QPixmap stripFrame(const QString& name, int x, int w, int h);

// The picture stretched to `size` as a pixmap shared by every window that shows the same picture at that
// size, whatever name it is asked by.
QPixmap backgroundPixmap(const QString& name, const QSize& size);

// Fills the window's background (Window role, all colour groups) with the picture stretched to `size`.
void setPictureBackground(QWidget* window, const QString& name, const QSize& size);
