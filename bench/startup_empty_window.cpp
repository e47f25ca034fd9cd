// The yardstick of the start-up bench: an empty Qt 6 window of the main window's size. With --text it shows one
// line of text as well, which is what any window with words in it pays beyond the empty one: the font
// configuration read, a font opened, a line shaped, and Qt's accessibility bridge on the session bus.
#include "StartupProbe.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setFixedSize(800, 534);
    window.setWindowFlags(Qt::FramelessWindowHint);
    if (app.arguments().contains(QStringLiteral("--text"))) {
        auto* label = new QLabel(&window);
        label->setText(QStringLiteral("LinkDesk"));
        label->move(20, 20);
    }
    StartupProbe::watch(&window);
    window.show();
    return QApplication::exec();
}
