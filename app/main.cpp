#include "CardThread.h"
#include "DataDir.h"
#include "Log.h"
#include "MessageBox.h"
#include "d_mainWindow.h"

#include <QApplication>
#include <QMetaObject>
#include <QThread>

namespace {

// logs.txt could not be opened: say so on the GUI thread, whichever thread tried to log.
void reportLogFailure()
{
    auto show = [] { MessageBox::information(nullptr, QStringLiteral("open file"), QStringLiteral("fail")); };
    if (QThread::currentThread() == qApp->thread())
        show();
    else
        QMetaObject::invokeMethod(qApp, show, Qt::QueuedConnection);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication::addLibraryPath(QStringLiteral("./plugins"));
    QApplication app(argc, argv);

    QString error;
    if (!enterDataDirectory(&error)) {
        QMessageBox::critical(nullptr, QStringLiteral("LinkDesk"), error);
        return 1;
    }
    setLogFailureHandler(reportLogFailure);

    d_mainWindow window;
    window.show();
    const int result = QApplication::exec();
    // A card command still under way finishes before the program leaves, so the card is left in order.
    CardThread::instance().shutdown();
    return result;
}
