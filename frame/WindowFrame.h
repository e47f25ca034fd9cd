#pragma once

#include <QPoint>
#include <QSize>
#include <QString>

class LinkLabel;
class QLabel;
class QWidget;
class d_label;

// Positions of the frame items in a window of the given size, normal or maximised. The main window and every
// full-size child window place their frame by this one table.
struct FramePositions {
    QPoint minimise, maximise, close;
    QPoint signal;
    QPoint noCard;
    QPoint statusIcon, statusText;
    QPoint webLink, serviceNumbers;
    // The main window's large buttons: connect, messages, phone book, settings, statistics, exit.
    QPoint navigation[6];
};
FramePositions framePositions(bool maximised, const QSize& size);

inline constexpr QSize NormalWindowSize(800, 534);

// The frame items that every full-size window carries (minimise, maximise and close buttons, signal icon,
// connection status icon and text, web link and service numbers), and the normal / maximised switch.
// The items are children of the host window itself, so the buttons act on it and on its top window.
class WindowFrame
{
public:
    WindowFrame(QWidget* host, QString normalPicture, QString maximisedPicture);

    d_label* minimiseLabel() const { return m_min; }
    d_label* maximiseLabel() const { return m_max; }
    d_label* closeLabel() const { return m_close; }
    QLabel* statusText() const { return m_statusText; }

    // The status line of the frame: icon and text follow the connection state.
    void setConnected(bool connected);
    // The signal picture: `bars` 0 (no signal, also no card) to 5; `network` the operator and access
    // technology shown beside it (empty: none); `tip` the picture's tool tip.
    void setSignal(int bars, const QString& network, const QString& tip);
    QLabel* signalIcon() const { return m_signal; }
    QLabel* networkLabel() const { return m_network; }
    void setStatusText(const QString& text);
    // Sets the frame's texts again in the current interface language.
    void retranslate();

    bool isMaximised() const { return m_maximised; }
    // The window-state switch: size, background and position of the host, then the host is shown and the
    // frame items are laid out. The caller lays out its own items and repaints.
    void switchState(bool maximised);
    void layout(bool maximised);

private:
    QWidget* m_host;
    QString m_normalPicture;
    QString m_maximisedPicture;
    bool m_maximised = false;
    QPoint m_restorePos;
    d_label* m_min;
    d_label* m_max;
    d_label* m_close;
    QLabel* m_signal;
    QLabel* m_network;
    QLabel* m_statusIcon;
    QLabel* m_statusText;
    LinkLabel* m_webLink;
    QLabel* m_serviceNumbers;
};
