#include "general.h"

#include "AppSettings.h"
#include "Autostart.h"
#include "LangTable.h"
#include "MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

template <typename T> T* named(T* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

general::general(QWidget* parent)
    : SettingsPageWidget(parent), m_program(QCoreApplication::applicationFilePath()),
      m_startGB(named(new QGroupBox(this), "startGB")),
      m_windowStart(named(new QCheckBox(m_startGB), "WindowStartCHK")),
      m_minStart(named(new QCheckBox(m_startGB), "MinStartCHK")),
      m_userDataGB(named(new QGroupBox(this), "userDataGB")),
      m_path(named(new QLineEdit(m_userDataGB), "userDFpathTxt")),
      m_browse(named(new QPushButton(m_userDataGB), "browseBtn")), m_langGB(named(new QGroupBox(this), "LangGB")),
      m_langLab(named(new QLabel(m_langGB), "langLab")), m_lang(named(new QComboBox(m_langGB), "LangCB")),
      m_save(named(new QPushButton(this), "GenealSaveBtn"))
{
    setObjectName(QStringLiteral("general"));
    m_startGB->setGeometry(10, 35, 520, 90);
    m_windowStart->setGeometry(20, 25, 480, 24);
    m_minStart->setGeometry(20, 55, 480, 24);
    m_userDataGB->setGeometry(10, 135, 520, 70);
    m_path->setGeometry(20, 30, 380, 26);
    m_browse->setGeometry(410, 29, 95, 28);
    m_langGB->setGeometry(10, 215, 520, 70);
    m_langLab->setGeometry(20, 32, 150, 24);
    m_lang->setGeometry(180, 30, 220, 26);
    m_save->setGeometry(435, 300, 95, 30);
    for (int i = 0; i < LangCount; ++i)
        m_lang->addItem(QString());
    connect(m_save, &QPushButton::clicked, this, &general::on_GenealSaveBtn_clicked);
    connect(m_browse, &QPushButton::clicked, this, &general::on_browseBtn_clicked);
    retranslate();
}

void general::retranslate()
{
    titleLabel()->setText(QStringLiteral("         ") + langText(Lang::NormalSetup));
    m_startGB->setTitle(langText(Lang::BootSettings));
    m_windowStart->setText(langText(Lang::AutoStartWhenTheLogins));
    m_minStart->setText(langText(Lang::MinimizeOnStartupProcedure));
    m_userDataGB->setTitle(langText(Lang::UserDataPathSettings));
    m_browse->setText(langText(Lang::Browse));
    m_langGB->setTitle(langText(Lang::LanguageSelection));
    m_langLab->setText(langText(Lang::Setting));
    const Lang names[LangCount] = {Lang::English, Lang::TraditionalChinese, Lang::SimplifiedChinese};
    // Each language also carries its name in its own script, so that a reader of only that language finds it.
    for (int i = 0; i < LangCount; ++i) {
        const QString name = langText(names[i]);
        const QString own = langText(names[i], i);
        m_lang->setItemText(i, name == own ? own : QStringLiteral("%1 (%2)").arg(name, own));
    }
    m_save->setText(langText(Lang::Save));
}

void general::load(AppSettings& settings)
{
    m_settings = &settings;
    // The box follows the autostart entry itself: it may have been removed by the desktop's own settings.
    m_windowStart->setChecked(Autostart::isEnabled());
    m_minStart->setChecked(settings.MinStart != 0);
    m_path->setText(userDataFile(settings));
    m_lang->setCurrentIndex(settings.LangID >= 0 && settings.LangID < LangCount ? settings.LangID : LangSimplified);
}

void general::on_browseBtn_clicked()
{
    const QString file = QFileDialog::getOpenFileName(this, langText(Lang::UserDataFileChoose), QDir::homePath(),
                                                      QStringLiteral("*.db3"));
    if (!file.isEmpty())
        m_path->setText(file);
}

void general::on_GenealSaveBtn_clicked()
{
    if (!m_settings)
        return;
    const QString path = m_path->text().trimmed();
    const QFileInfo file(path);
    if (path.isEmpty() || !file.isAbsolute() || !file.absoluteDir().exists() || file.isDir()) {
        MessageBox::information(this, QStringLiteral("LinkDesk"), langText(Lang::UserDataFileBad).arg(path));
        return;
    }
    const bool autostart = m_windowStart->isChecked();
    QString error;
    if (autostart != Autostart::isEnabled() && !Autostart::setEnabled(autostart, m_program, &error)) {
        MessageBox::information(this, QStringLiteral("LinkDesk"), langText(Lang::AutostartFailed).arg(error));
        m_windowStart->setChecked(Autostart::isEnabled());
    }
    const int previousLang = m_settings->LangID;
    m_settings->WindowStart = Autostart::isEnabled() ? 2 : 0;
    m_settings->MinStart = m_minStart->isChecked() ? 2 : 0;
    m_settings->userDFPath = path;
    m_settings->LangID = m_lang->currentIndex();
    MessageBox::information(this, QStringLiteral("LinkDesk"), langText(Lang::SaveOK, m_settings->LangID));
    emit writeINI();
    if (m_settings->LangID != previousLang)
        announceLanguageChange();
}
