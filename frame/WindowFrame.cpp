#include "WindowFrame.h"

#include "ConnectionFlag.h"
#include "FrameText.h"
#include "LangTable.h"
#include "LinkLabel.h"
#include "Picture.h"
#include "d_label.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QWidget>

namespace {

constexpr QSize kSignalFrame(30, 29);
constexpr QSize kStatusFrame(40, 27);
// The footer's lines are drawn at one readable size; the old "font-size:3" had no unit and meant nothing.
constexpr int kFooterPixelSize = 12;

template <typename Label> Label* asFooter(Label* label, const QString& name, int width)
{
    label->setObjectName(name);
    setWhiteText(label, kFooterPixelSize);
    // A fixed height as well: left to itself a label keeps 30 pixels in one window and shrinks to its text
    // in another, and its centred line then stands a few pixels lower or higher from view to view.
    label->setFixedSize(width, 18);
    return label;
}

} // namespace

FramePositions framePositions(bool maximised, const QSize& size)
{
    FramePositions p;
    const int w = size.width();
    const int h = size.height();
    if (!maximised) {
        p.minimise = {670, 10};
        p.maximise = {700, 10};
        p.close = {730, 10};
        p.signal = {223, 23};
        p.noCard = {50, 440};
        p.statusIcon = {665, 465};
        p.statusText = {660, 490};
        p.webLink = {37, 474};
        p.serviceNumbers = {215, 474};
        const QPoint nav[6] = {{530, 150}, {480, 200}, {450, 260}, {490, 310}, {530, 360}, {570, 410}};
        std::copy(std::begin(nav), std::end(nav), p.navigation);
        return p;
    }
    p.minimise = {w - 100, 10};
    p.maximise = {w - 70, 10};
    p.close = {w - 40, 10};
    p.signal = {223, 10};
    p.noCard = {50, h - 75};
    p.statusIcon = {w - 115, h - 60};
    p.statusText = {w - 120, h - 35};
    p.webLink = {37, h - 45};
    p.serviceNumbers = {215, h - 45};
    const QPoint nav[6] = {{w - 200, 230}, {w - 250, 290}, {w - 300, 360},
                           {w - 250, 430}, {w - 200, 490}, {w - 150, 550}};
    std::copy(std::begin(nav), std::end(nav), p.navigation);
    return p;
}

WindowFrame::WindowFrame(QWidget* host, QString normalPicture, QString maximisedPicture)
    : m_host(host), m_normalPicture(std::move(normalPicture)), m_maximisedPicture(std::move(maximisedPicture))
{
    m_min = new d_label(d_label::Minimise, host);
    m_min->setObjectName(QStringLiteral("minLabel"));
    m_max = new d_label(d_label::Maximise, host);
    m_max->setObjectName(QStringLiteral("maxLabel"));
    m_close = new d_label(d_label::Close, host);
    m_close->setObjectName(QStringLiteral("closeLabel"));

    m_signal = new QLabel(host);
    m_signal->setObjectName(QStringLiteral("signalIcon"));
    m_signal->setPixmap(stripFrame(QStringLiteral(":signalStatic"), 0, kSignalFrame.width(), kSignalFrame.height()));
    m_signal->setFixedSize(kSignalFrame);
    m_network = asFooter(new QLabel(host), QStringLiteral("networkLabel"), 220);
    m_network->setTextFormat(Qt::PlainText);
    m_network->setFixedHeight(kSignalFrame.height());

    m_statusIcon = new QLabel(host);
    m_statusIcon->setObjectName(QStringLiteral("statusIcon"));
    m_statusIcon->setFixedSize(kStatusFrame);
    m_statusText = asFooter(new QLabel(host), QStringLiteral("statusText"), 100);

    m_webLink = asFooter(new LinkLabel(QLatin1String(operatorInfo().webAddress), host), QStringLiteral("webLink"), 200);
    m_webLink->setOpensExternally(true);
    m_webLink->setText(langText(Lang::WebHall));
    m_serviceNumbers = asFooter(new QLabel(host), QStringLiteral("serviceNumbers"), 400);
    m_serviceNumbers->setText(langText(Lang::ServiceNumbers));

    setConnected(connectionFlag().load());
    layout(false);
}

void WindowFrame::retranslate()
{
    m_webLink->setText(langText(Lang::WebHall));
    m_serviceNumbers->setText(langText(Lang::ServiceNumbers));
    m_statusText->setText(retranslated(m_statusText->text()));
}

void WindowFrame::setConnected(bool connected)
{
    // ":disconnect" holds the disconnected picture first and the connected one beside it.
    const int x = connected ? kStatusFrame.width() : 0;
    m_statusIcon->setPixmap(stripFrame(QStringLiteral(":disconnect"), x, kStatusFrame.width(), kStatusFrame.height()));
    setStatusText(langText(connected ? Lang::Connected : Lang::Disconnected));
}

void WindowFrame::setSignal(int bars, const QString& network, const QString& tip)
{
    // ":signalStatic" holds the no-signal picture first, then one to five bars, 30 pixels apart.
    const int frame = qBound(0, bars, 5);
    m_signal->setPixmap(stripFrame(QStringLiteral(":signalStatic"), frame * kSignalFrame.width(), kSignalFrame.width(),
                                   kSignalFrame.height()));
    // The operator's name comes from the card: shown as written, never as markup. A tool tip is taken for
    // rich text when it looks like it, so it is given as rich text holding the escaped words.
    const QString plainTip = tip.isEmpty() ? QString() : QStringLiteral("<p>%1</p>").arg(tip.toHtmlEscaped());
    m_signal->setToolTip(plainTip);
    m_network->setText(network);
    m_network->setToolTip(plainTip);
}

void WindowFrame::setStatusText(const QString& text)
{
    m_statusText->setText(text);
}

void WindowFrame::switchState(bool maximised)
{
    m_host->setAutoFillBackground(true);
    if (maximised) {
        // A second maximise must not forget where the normal window stood.
        if (!m_maximised)
            m_restorePos = m_host->pos();
        // The desktop's panels keep their place: the window takes what the screen it is on leaves free.
        const QScreen* screen = m_host->window()->screen();
        const QRect free = screen ? screen->availableGeometry() : QGuiApplication::primaryScreen()->availableGeometry();
        m_host->setFixedSize(free.size());
        setPictureBackground(m_host, m_maximisedPicture, m_host->size());
        m_host->move(m_host->isWindow() ? free.topLeft() : QPoint(0, 0));
    } else {
        m_host->setFixedSize(NormalWindowSize);
        if (m_host->isWindow())
            m_host->setWindowFlags(Qt::FramelessWindowHint);
        setPictureBackground(m_host, m_normalPicture, m_host->size());
        m_host->move(m_restorePos);
    }
    m_maximised = maximised;
    m_host->show();
    layout(maximised);
}

void WindowFrame::layout(bool maximised)
{
    const FramePositions p = framePositions(maximised, m_host->size());
    m_min->move(p.minimise);
    m_max->move(p.maximise);
    m_close->move(p.close);
    m_signal->move(p.signal);
    m_network->move(p.signal + QPoint(kSignalFrame.width() + 4, 0));
    m_statusIcon->move(p.statusIcon);
    m_statusText->move(p.statusText);
    m_webLink->move(p.webLink);
    m_serviceNumbers->move(p.serviceNumbers);
}
