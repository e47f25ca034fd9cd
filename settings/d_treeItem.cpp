/*
 * One navigation entry: a keyed-out icon beside a caption label that reports a press with showWin
 * and marks itself highlighted.
 */
#include "d_treeItem.h"

#include "Picture.h"

#include <QLabel>
#include <QMouseEvent>

d_treeItem::d_treeItem(const QImage& image, const QString& caption, QWidget* parent)
    : QWidget(parent), m_icon(new QLabel(this)), m_caption(new QLabel(caption, this))
{
    // The icons were drawn on a grey 128 ground, which is keyed out.
    m_icon->setPixmap(QPixmap::fromImage(keyOut(image, 0xFF808080)));
    m_icon->move(0, 12);
    m_caption->setFixedWidth(200);
    m_caption->move(25, 12);
    setAccessibleName(caption);
}

QString d_treeItem::caption() const
{
    return m_caption->text();
}

void d_treeItem::setCaption(const QString& caption)
{
    m_caption->setText(caption);
    setAccessibleName(caption);
}

void d_treeItem::setHighlighted(bool on)
{
    // Off only stops the background fill, and that fill is what isHighlighted reads as the state.
    if (on)
        setPictureBackground(this, QStringLiteral(":itemBg"), size());
    setAutoFillBackground(on);
    update();
}

void d_treeItem::mousePressEvent(QMouseEvent* event)
{
    // Accepting keeps the press from travelling on to the parent tree.
    event->accept();
    emit showWin(this);
    setHighlighted(true);
}
