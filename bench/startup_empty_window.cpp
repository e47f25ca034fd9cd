// The yardstick of the start-up bench: an empty Qt 6 window of the main window's size.
#include "StartupProbe.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setFixedSize(800, 534);
    window.setWindowFlags(Qt::FramelessWindowHint);
    StartupProbe::watch(&window);
    window.show();
    return QApplication::exec();
}
