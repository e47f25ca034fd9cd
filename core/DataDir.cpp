#include "DataDir.h"

#include <QDir>
#include <QStandardPaths>

QString dataDirectory()
{
    const QString home = qEnvironmentVariable("CARDSUITE_HOME");
    if (!home.isEmpty())
        return QDir(home).absolutePath();
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/cardsuite");
}

bool enterDataDirectory(QString* error)
{
    const QString dir = dataDirectory();
    if (!QDir().mkpath(dir)) {
        if (error)
            *error = QStringLiteral("cannot create the data folder %1").arg(dir);
        return false;
    }
    if (!QDir::setCurrent(dir)) {
        if (error)
            *error = QStringLiteral("cannot enter the data folder %1").arg(dir);
        return false;
    }
    return true;
}
