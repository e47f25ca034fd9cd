/*
 * Provides picture buttons that are drawn from strips of three frames: normal, hover and pressed.
 * Each button kind is a number that indexes both `kStrips` and `kToolTips`, so entry n of each
 * table belongs to the same kind. Mouse events switch frames through `showFrame`, and a release
 * calls `activate`. Depending on the kind, `activate` changes the window's state, closes or hides
 * the parent, or emits a signal. An accessibility factory makes each button appear as a push
 * button. Two file-level globals hold the maximise toggle and a test override for tray detection.
 */
#include "d_label.h"

#include "FrameText.h"
#include "LangTable.h"
#include "Picture.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QSystemTrayIcon>

#include <algorithm>
#include <array>

namespace {

// Where the caption of a captioned button sits; the connect button nudges it left while hovered.
constexpr QPoint kCaptionPos(37, 10);
// The caption moves two pixels left while the connect button is hovered.
constexpr QPoint kConnectHoverCaptionPos(35, 10);

// clang-format off
constexpr std::array<d_label::Strip, 10> kStrips{{
    {":minBtnImg", 30, 29, {0, 29, 58}},
    {":closeBtnImg", 30, 29, {0, 29, 58}},
    {":connectBtnImg", 85, 39, {0, 139, 275}},
    {":messageBtnImg", 85, 39, {0, 123, 246}},
    {":phoneBtnImg", 85, 39, {0, 123, 246}},
    {":settingBtnImg", 85, 39, {0, 123, 246}},
    {":helpBtnImg", 85, 39, {0, 123, 246}},
    {":exitBtnImg", 85, 39, {0, 123, 246}},
    {":back", 25, 25, {0, 25, 50}},
    {":maxBtnImg", 30, 29, {0, 29, 58}},
}};
// These are indexed by the same kind numbers as `kStrips`, so an entry added to one table needs a
// matching entry in the other.
constexpr std::array<Lang, 10> kToolTips{
    Lang::Minimization, Lang::Close, Lang::Connection, Lang::ShortMessage, Lang::PhoneBook,
    Lang::Setting, Lang::Help, Lang::Exit2, Lang::Return, Lang::Maximization,
};
// clang-format on

bool g_maximiseToggle = true;
// -1 means the real tray is checked; 0 or 1 forces the answer.
int g_trayOverride = -1;

// An out-of-range kind (for example 12 or -1) becomes `Minimise`, so every table lookup by
// `m_kind` stays in range.
int validKind(int kind)
{
    return kind >= 0 && kind < static_cast<int>(kStrips.size()) ? kind : d_label::Minimise;
}

// A picture button as assistive technology sees it: a push button named by its caption, with a press action.
class d_labelAccessible final : public QAccessibleWidget
{
public:
    explicit d_labelAccessible(d_label* label) : QAccessibleWidget(label, QAccessible::Button) {}

    // The name falls back from an explicit accessible name to the caption, and then to the tool
    // tip text.
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return label()->accessibleName().isEmpty() ? label()->accessibleCaption() : label()->accessibleName();
        if (t == QAccessible::Description)
            return label()->toolTip();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return {pressAction()}; }
    // Only the press action is handled; it runs the same `activate` as a mouse release.
    void doAction(const QString& name) override
    {
        if (name == pressAction())
            label()->activate();
    }

private:
    d_label* label() const { return static_cast<d_label*>(widget()); }
};

// Other objects get no interface from this factory and are left to Qt's own factories.
QAccessibleInterface* accessibleFactory(const QString&, QObject* object)
{
    if (auto* label = qobject_cast<d_label*>(object))
        return new d_labelAccessible(label);
    return nullptr;
}

// Before any button exists: a label caches its interface at its first text change, in its constructor.
void installAccessibleFactory()
{
    // The lambda runs once per program, so the factory is installed only once however many buttons
    // are built.
    static const bool installed = [] {
        QAccessible::installFactory(accessibleFactory);
        return true;
    }();
    (void)installed;
}

} // namespace

const d_label::Strip& d_label::strip(int kind)
{
    return kStrips[static_cast<std::size_t>(validKind(kind))];
}

d_label::d_label(int kind, QWidget* parent) : QLabel(parent), m_kind(validKind(kind))
{
    installAccessibleFactory();
    build(QString(), false);
}

// The label's own text is set before `build`, and its caption is given the white text style.
d_label::d_label(int kind, const QString& text, QWidget* parent) : QLabel(parent), m_kind(validKind(kind))
{
    installAccessibleFactory();
    setText(text);
    build(text, true);
}

void d_label::build(const QString& text, bool styled)
{
    // The navigation buttons carry words beside their picture; the picture buttons (minimise, close, back,
    // maximise) only when given some.
    const bool captioned = (m_kind >= Connect && m_kind <= Exit) || !text.isEmpty();
    // Kinds from `Connect` to `Exit` always get a caption, even an empty one. The connect code
    // relies on this when it moves `m_caption`.
    if (captioned) {
        m_caption = new QLabel(text, this);
        m_caption->setObjectName(QStringLiteral("caption"));
        QFont font = m_caption->font();
        font.setPixelSize(13);
        m_caption->setFont(font);
        if (styled)
            setWhiteText(m_caption);
        m_caption->move(kCaptionPos);
    }
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    fitCaption();
    showFrame(Frame::Normal);
}

// The caption is measured each time it is set: a caption longer than the frame stays clickable and is not
// cut off, in whichever language it is.
void d_label::fitCaption()
{
    // The width is the strip's width, or wider when the caption needs it. For an 85-pixel strip
    // and a caption 60 pixels wide it is max(85, 37+60+6) = 103.
    const Strip& s = strip(m_kind);
    int width = s.width;
    if (m_caption) {
        m_caption->adjustSize();
        if (!m_caption->text().isEmpty())
            width = std::max(width, kCaptionPos.x() + m_caption->width() + 6);
    }
    setFixedSize(width, s.height);
}

void d_label::showFrame(Frame frame)
{
    const Strip& s = strip(m_kind);
    // The frame's index selects the strip offset: Hover on the connect button uses x = 139 of
    // ":connectBtnImg".
    setPixmap(stripFrame(QLatin1String(s.picture), s.x[static_cast<int>(frame)], s.width, s.height));
}

bool d_label::maximiseToggle()
{
    return g_maximiseToggle;
}

void d_label::setMaximiseToggle(bool value)
{
    g_maximiseToggle = value;
}

void d_label::changeEvent(QEvent* event)
{
    // Only a caption is retranslated here, and the size is refitted because the new words may be
    // longer.
    if (event->type() == QEvent::LanguageChange && m_caption) {
        m_caption->setText(retranslated(m_caption->text()));
        fitCaption();
    }
    QLabel::changeEvent(event);
}

void d_label::enterEvent(QEnterEvent* event)
{
    showFrame(Frame::Hover);
    // The tool tip is set on every enter, so it is always in the current language.
    setToolTip(langText(kToolTips[static_cast<std::size_t>(m_kind)]));
    if (m_kind == Connect)
        m_caption->move(kConnectHoverCaptionPos);
    QLabel::enterEvent(event);
}

void d_label::leaveEvent(QEvent* event)
{
    showFrame(Frame::Normal);
    if (m_kind == Connect)
        m_caption->move(kCaptionPos); // the hover's nudge ends with the hover
    QLabel::leaveEvent(event);
}

void d_label::mousePressEvent(QMouseEvent* event)
{
    // The pressed frame is shown without the hover nudge.
    showFrame(Frame::Pressed);
    if (m_kind == Connect)
        m_caption->move(kCaptionPos);
    event->accept();
}

void d_label::mouseReleaseEvent(QMouseEvent* event)
{
    // The normal frame is shown again before `activate` runs, since the action may hide or close
    // the window.
    showFrame(Frame::Normal);
    event->accept();
    activate();
}

QString d_label::accessibleCaption() const
{
    if (m_caption && !m_caption->text().isEmpty())
        return m_caption->text();
    return langText(kToolTips[static_cast<std::size_t>(m_kind)]);
}

void d_label::activate()
{
    switch (m_kind) {
    case Minimise:
        window()->setWindowState(Qt::WindowMinimized);
        break;
    // Hiding is done only when a visible tray icon belongs to the window.
    case Close:
        // Without a tray the hidden window could never be brought back: it is minimised instead.
        if (trayCanBringBack(window()))
            window()->hide();
        else
            window()->setWindowState(Qt::WindowMinimized);
        break;
    case Connect:
        emit showNetConnect();
        break;
    case Messages:
        emit showSmsDlg();
        break;
    case PhoneBook:
        emit showPhoneDlg();
        break;
    case Settings:
        emit showSetDlg();
        break;
    case Statistics:
        emit showHelpDlg();
        break;
    case Exit:
        // Without a parent widget, `Exit` and `Back` do nothing.
        if (parentWidget())
            parentWidget()->close();
        break;
    case Back:
        if (parentWidget())
            parentWidget()->hide();
        break;
    // The toggle starts true, so the first click emits `setWin(true)`, the next `setWin(false)`,
    // and so on.
    case Maximise: {
        const bool maximise = g_maximiseToggle;
        g_maximiseToggle = !g_maximiseToggle;
        emit setWin(maximise);
        break;
    }
    }
}

bool trayHostAvailable()
{
    if (g_trayOverride >= 0)
        return g_trayOverride == 1;
    return QSystemTrayIcon::isSystemTrayAvailable();
}

// Without an override, this is true only when the system has a tray and `top` owns a visible tray
// icon.
bool trayCanBringBack(const QWidget* top)
{
    if (g_trayOverride >= 0)
        return g_trayOverride == 1;
    if (!top || !QSystemTrayIcon::isSystemTrayAvailable())
        return false;
    const auto icons = top->findChildren<QSystemTrayIcon*>();
    return std::any_of(icons.cbegin(), icons.cend(), [](const QSystemTrayIcon* icon) { return icon->isVisible(); });
}

// Passing -1 restores the real checks; 0 or 1 forces both tray functions to answer false or true.
void setTrayHostAvailableForTest(int available)
{
    g_trayOverride = available;
}
