#include "ProgramLife.h"

#include "AppSettings.h"
#include "Card.h"
#include "CardThread.h"
#include "ConnectionFlag.h"
#include "DataDir.h"
#include "LangTable.h"
#include "MessageBox.h"
#include "ProcessState.h"
#include "d_setINI.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

// The language for a box shown before the settings are loaded: AppSetting.ini's when it can be read, else
// the one a new file would start with, the user's locale's.
int languageBeforeSettings()
{
    if (!QFile::exists(QString::fromLatin1(AppSettingFile)))
        return systemLangId();
    const d_setINI ini(QString::fromLatin1(AppSettingFile));
    const QString id = ini.readValue(QStringLiteral("General"), QStringLiteral("LangID"));
    return id.isEmpty() ? systemLangId() : iniInt(id);
}

// A data folder that cannot be written: one box that says which and why, then the program runs with
// logging and saving off.
void checkDataFolder()
{
    QString reason;
    if (workingDirectoryWritable(&reason))
        return;
    setSavingEnabled(false);
    MessageBox::information(nullptr, QStringLiteral("LinkDesk"),
                            langText(Lang::DataFolderNotWritable, languageBeforeSettings())
                                .arg(QDir::toNativeSeparators(QDir::currentPath()), reason));
}

// The card's work at exit: a dial under way is abandoned (its pppd ended), a standing link is hung up on the
// card thread, which owns pppd. True when the card thread finished within the bound; false when a command
// still holds it, in which case the link's pppd has been ended from here.
bool finishCardWork(int boundMs)
{
    Card::instance().cancel(false);
    if (connectionFlag()) {
        CardThread::instance().run(
            qApp, [] { return Card::instance().hangUp(); }, [](int) {});
    }
    if (CardThread::instance().shutdown(boundMs))
        return true;
    Card::instance().cancel(true);
    return false;
}
