#pragma once

#include <QLabel>

class QTextLayout;
class QTextLine;

// One line of words that acts as a link: drawn as a plain label, with the pointing hand over the words and a
// click on them (not beside them) following the link, as a link in a browser or in a rich-text label behaves.
// A rich-text label would build a text document and lay it out for the one line; that was the costliest of the
// main window's widgets at start. Assistive technology sees a link it can press.
class LinkLabel : public QLabel
{
    Q_OBJECT
public:
    // `target` is what linkActivated() carries, or with setOpensExternally() a web address that the desktop's
    // browser opens instead.
    explicit LinkLabel(QString target, QWidget* parent = nullptr);

    QString target() const { return m_target; }
    bool opensExternally() const { return m_external; }
    void setOpensExternally(bool external) { m_external = external; }
    // Where the words are drawn, in the label's coordinates: the part that answers the mouse.
    QRectF wordsRect() const;
    // What a click on the words does.
    void activate();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool onWords(const QPointF& position) const;
    // The words laid out on their line, the line's top left at (0, 0).
    void layOut(QTextLayout* layout) const;
    QRectF wordsRect(const QTextLine& line) const;

    QString m_target;
    bool m_external = false;
    bool m_pressed = false;
};
