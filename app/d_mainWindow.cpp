#include "d_mainWindow.h"

#include "AppSettings.h"
#include "ConnectionFlag.h"
#include "LangTable.h"
#include "Log.h"
#include "MessageBox.h"
#include "d_setINI.h"

#include <QDate>
#include <QFile>

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 534;

bool readable(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly);
}

} // namespace

d_mainWindow::d_mainWindow(QWidget* parent) : QMainWindow(parent)
{
    initLang();
    setFixedSize(kWidth, kHeight);
    setWindowFlags(Qt::FramelessWindowHint);
    writeLog(QStringLiteral("create contronl OK"));
    writeLog(QStringLiteral("create popmenu OK"));

    connectionFlag() = false;
    m_settings = std::make_unique<AppSettings>();
    openSettingFiles();
    SignalReadPara();

    setAppSettings(m_settings.get());
    setWindowTitle(QStringLiteral("LinkDesk"));
    move(200, 100);
}

d_mainWindow::~d_mainWindow()
{
    if (appSettings() == m_settings.get())
        setAppSettings(nullptr);
}

// A missing file is reported and created with its defaults; an existing one is never rewritten here.
void d_mainWindow::openSettingFiles()
{
    const QString appFile = QString::fromLatin1(AppSettingFile);
    if (!readable(appFile)) {
        MessageBox::information(this, QStringLiteral("提示'"), QStringLiteral("未找到配置文件"));
        createPrivateFile(appFile);
        m_store = std::make_unique<d_setINI>(appFile);
        m_store->writeDefaults(QDate::currentDate());
        m_store->sync();
    } else {
        m_store = std::make_unique<d_setINI>(appFile);
    }

    const QString profileFile = QString::fromLatin1(ProfileFile);
    if (!readable(profileFile)) {
        MessageBox::information(this, QStringLiteral("提示'"), QStringLiteral("未找到拨号文件"));
        createPrivateFile(profileFile);
        writeDefaultProfile(profileFile);
    }
}

void d_mainWindow::SignalReadPara()
{
    loadSettings(*m_store, *m_settings);
}

void d_mainWindow::SignalSavePara()
{
    saveSettings(*m_store, *m_settings);
}

void d_mainWindow::initLang()
{
    ::initLang();
}
