#pragma once

#include <QLabel>

// One picture button of a window frame. The kind (0 to 9) chooses its picture strip, tool tip and action:
//   0 minimise, 1 close, 2 connect, 3 messages, 4 phone book, 5 settings, 6 statistics, 7 exit, 8 back,
//   9 maximise.
// Each strip holds three frames side by side: normal, hover, pressed.
class d_label : public QLabel
{
    Q_OBJECT
public:
    enum Kind { Minimise, Close, Connect, Messages, PhoneBook, Settings, Statistics, Exit, Back, Maximise };
    enum class Frame { Normal, Hover, Pressed };

    // Strip geometry of one kind: picture, frame size and the x offset of each frame.
    struct Strip {
        const char* picture;
        int width;
        int height;
        int x[3];
    };
    static const Strip& strip(int kind);

    d_label(int kind, QWidget* parent = nullptr);
    d_label(int kind, const QString& text, QWidget* parent = nullptr);

    int kind() const { return m_kind; }
    QLabel* caption() const { return m_caption; }
    void showFrame(Frame frame);

    // The maximise toggle is shared by every maximise button of the process: the first click anywhere asks
    // for the maximised state, the next one (in any window) for the normal state.
    static bool maximiseToggle();
    static void setMaximiseToggle(bool value);

    // What a click does; screen readers and automation press the button through this too.
    void activate();
    // The name the accessibility tree gives the button: its caption, else its tool tip's text.
    QString accessibleCaption() const;

signals:
    void showSetDlg();
    void showSmsDlg();
    void showPhoneDlg();
    void showHelpDlg();
    void showNetConnect();
    void setWin(bool);

protected:
    void changeEvent(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void build(const QString& text, bool styled);
    void fitCaption();

    int m_kind;
    QLabel* m_caption = nullptr;
};

// Whether a system tray can hold the program's icon. Tests may pin the answer.
bool trayHostAvailable();
// Whether `top` could be brought back from the tray: a tray host runs and the window's own tray icon shows
// in it (a host that came after the start never got the icon). The close button hides the window only then,
// so the program never becomes unreachable. A pinned test answer stands for both.
bool trayCanBringBack(const QWidget* top);
void setTrayHostAvailableForTest(int available); // 1 yes, 0 no, -1 ask the system again
