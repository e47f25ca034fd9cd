#pragma once

#include "WindowFrame.h"

#include <QWidget>

class QLabel;
class d_label;

// A full-size child window of the main window: 800 x 534, placed over the main window, with the title bar
// (back button and window title on the left, minimise / maximise / close on the right, signal icon),
// the status line and the footer, and the normal / maximised switch. Derived windows fill the space
// between the title bar and the footer.
class FramedWindow : public QWidget
{
    Q_OBJECT
public:
    // `background` is the picture shown until the first state switch; the switch uses ":settingBack" and
    // ":setMaxWinBg" like every child window.
    FramedWindow(const QString& title, const QString& background, QWidget* parent);

    d_label* backLabel() const { return m_back; }
    d_label* maximiseLabel() const { return m_frame.maximiseLabel(); }
    d_label* minimiseLabel() const { return m_frame.minimiseLabel(); }
    d_label* closeLabel() const { return m_frame.closeLabel(); }
    QLabel* titleLabel() const { return m_title; }

    QString statusText() const;
    bool isMaximised() const { return m_frame.isMaximised(); }

    // The region between the title bar and the footer, for the window's own content.
    QRect contentRect() const;

public slots:
    void setWinstat(bool maximised);
    // The status line: "Connected" / "Disconnected" in the interface language, or any other text.
    void setStatusText(const QString& text);
    void setConnected(bool connected);
    void setSignal(int bars, const QString& network, const QString& tip);

protected:
    // A language change sets the frame's texts and the title again.
    void changeEvent(QEvent* event) override;
    // Called after the frame has been laid out for a state; the content follows here.
    virtual void layoutContent(bool maximised);

private:
    WindowFrame m_frame;
    d_label* m_back;
    QLabel* m_title;
};
