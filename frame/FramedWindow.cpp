/*
 * Builds a fixed-size child window with a back button and a bold white title at fixed spots. It
 * hands the status line, signal icon, connected state and normal / maximised switch on to its
 * WindowFrame member. A state switch lets the frame change first, then calls layoutContent() so
 * derived windows place their content, then repaints. contentRect() gives that content area by
 * cutting the title bar, footer and side margins off the window's rectangle. The window starts
 * hidden.
 */
#include "FramedWindow.h"

#include "FrameText.h"
#include "Picture.h"
#include "d_label.h"

#include "LangTable.h"

#include <QEvent>
#include <QLabel>

namespace {

constexpr QPoint kBackPos(16, 16);
constexpr QPoint kTitlePos(50, 16);
// Title bar and footer bands of the child window pictures.
constexpr int kTitleBarHeight = 56;
constexpr int kFooterHeight = 72;
constexpr int kSideMargin = 19;

} // namespace

FramedWindow::FramedWindow(const QString& title, const QString& background, QWidget* parent)
    : QWidget(parent), m_frame(this, QStringLiteral(":settingBack"), QStringLiteral(":setMaxWinBg"))
{
    setFixedSize(NormalWindowSize);
    setAutoFillBackground(true);
    setPictureBackground(this, background, size());
    setAccessibleName(title);

    m_back = new d_label(d_label::Back, this);
    m_back->setObjectName(QStringLiteral("backLabel"));
    m_back->move(kBackPos);
    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("titleText"));
    setWhiteText(m_title, 16, true);
    m_title->setFixedSize(165, 25);
    m_title->move(kTitlePos);
    hide();
}

QString FramedWindow::statusText() const
{
    return m_frame.statusText()->text();
}

QRect FramedWindow::contentRect() const
{
    // For an 800 x 534 window this is 762 x 406 from (19, 56).
    return rect().adjusted(kSideMargin, kTitleBarHeight, -kSideMargin, -kFooterHeight);
}

void FramedWindow::setWinstat(bool maximised)
{
    m_frame.switchState(maximised);
    layoutContent(maximised);
    repaint();
}

void FramedWindow::setStatusText(const QString& text)
{
    m_frame.setStatusText(text);
}

void FramedWindow::setConnected(bool connected)
{
    m_frame.setConnected(connected);
}

// A bare frame has nothing to place; derived windows override this.
void FramedWindow::layoutContent(bool) {}

void FramedWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        m_frame.retranslate();
        m_title->setText(retranslated(m_title->text()));
    }
    QWidget::changeEvent(event);
}

void FramedWindow::setSignal(int bars, const QString& network, const QString& tip)
{
    m_frame.setSignal(bars, network, tip);
}
