#include "LinkLabel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QDesktopServices>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

class LinkLabelAccessible final : public QAccessibleWidget
{
public:
    explicit LinkLabelAccessible(LinkLabel* label) : QAccessibleWidget(label, QAccessible::Link) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return label()->text();
        // Where the link leads, as a browser's status line says it.
        if (t == QAccessible::Description && label()->opensExternally())
            return label()->target();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.linked = true;
        return s;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        if (name == pressAction())
            label()->activate();
    }

private:
    LinkLabel* label() const { return static_cast<LinkLabel*>(widget()); }
};

QAccessibleInterface* accessibleFactory(const QString&, QObject* object)
{
    if (auto* label = qobject_cast<LinkLabel*>(object))
        return new LinkLabelAccessible(label);
    return nullptr;
}

} // namespace

LinkLabel::LinkLabel(QString target, QWidget* parent) : QLabel(parent), m_target(std::move(target))
{
    // Before the first text is set: a label caches its accessible interface at its first text change.
    static const bool installed = [] {
        QAccessible::installFactory(accessibleFactory);
        return true;
    }();
    (void)installed;
    setTextFormat(Qt::PlainText);
    // The hand follows the mouse over the words without a button held.
    setMouseTracking(true);
}

void LinkLabel::layOut(QTextLayout* layout) const
{
    layout->setText(text());
    layout->setFont(font());
    layout->beginLayout();
    QTextLine line = layout->createLine();
    if (line.isValid())
        line.setLineWidth(std::numeric_limits<int>::max() / 256); // one line, never wrapped
    layout->endLayout();
}

// Placed as a rich-text label places its one line: the line's full height (that of the tallest font its
// words need, a Chinese font's among them) centred in the label and its top on a whole pixel. A plain label
// centres the first font's height instead, a pixel off where a second font is used.
QRectF LinkLabel::wordsRect(const QTextLine& line) const
{
    if (!line.isValid() || text().isEmpty())
        return {};
    const int m = margin();
    const QRectF area = contentsRect().adjusted(m, m, -m, -m);
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    const qreal width = line.naturalTextWidth();
    const qreal height = line.height();
    qreal x = area.left();
    if (align & Qt::AlignRight)
        x = area.right() + 1 - width;
    else if (align & Qt::AlignHCenter)
        x = area.left() + (area.width() - width) / 2;
    qreal y = area.top();
    if (align & Qt::AlignBottom)
        y += std::max(area.height() - height, 0.0);
    else if (align & Qt::AlignVCenter)
        y += std::max((area.height() - height) / 2, 0.0);
    return {std::floor(x), std::floor(y), width, height};
}

QRectF LinkLabel::wordsRect() const
{
    QTextLayout layout;
    layOut(&layout);
    return wordsRect(layout.lineAt(0));
}

bool LinkLabel::onWords(const QPointF& position) const
{
    return wordsRect().contains(position);
}

void LinkLabel::paintEvent(QPaintEvent*)
{
    QTextLayout layout;
    layOut(&layout);
    const QRectF words = wordsRect(layout.lineAt(0));
    if (words.isEmpty())
        return;
    QPainter painter(this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    layout.draw(&painter, words.topLeft());
}

void LinkLabel::activate()
{
    if (m_external)
        QDesktopServices::openUrl(QUrl(m_target));
    else
        emit linkActivated(m_target);
}

void LinkLabel::mouseMoveEvent(QMouseEvent* event)
{
    if (onWords(event->position()))
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    QLabel::mouseMoveEvent(event);
}

// A press beside the words goes on to the window, which a user may be dragging by it.
void LinkLabel::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton && onWords(event->position());
    event->setAccepted(m_pressed);
}

// Followed when the button comes up on the words it went down on, as a link in a browser is: a user who
// pressed by mistake can still slide off.
void LinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    const bool follow = m_pressed && event->button() == Qt::LeftButton && onWords(event->position());
    if (event->button() == Qt::LeftButton)
        m_pressed = false;
    event->setAccepted(follow);
    if (follow)
        activate();
}

void LinkLabel::leaveEvent(QEvent* event)
{
    unsetCursor();
    QLabel::leaveEvent(event);
}
