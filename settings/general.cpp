/*
 * Runs the general settings page: start-up options, the user data file, the interface language
 * and, off Windows, the road the program takes to the card. load fills the widgets from an
 * AppSettings record and keeps a pointer to it. Save checks the input, writes the record's fields
 * and emits writeINI. Card access is not part of the record: it is written on its own, and when
 * the card can switch roads, only after the card thread reports that it accepted the change. Texts
 * come from the language table in retranslate, and the road label is refreshed each time the page
 * is shown.
 */
#include "general.h"

#include "AppSettings.h"
#include "Autostart.h"
#ifndef Q_OS_WIN
#include "CardRoads.h"
#include "CardThread.h"
#endif
#include "ConnectionFlag.h"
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

// Sets the object name and hands the widget back, so each member is created, parented and named
// within the initializer list.
template <typename T> T* named(T* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

// Members are initialized in declaration order, so each group box exists before the widgets that
// take it as parent.
general::general(QWidget* parent)
    : SettingsPageWidget(parent), m_program(QCoreApplication::applicationFilePath()),
      m_startGB(named(new QGroupBox(this), "startGB")),
      m_windowStart(named(new QCheckBox(m_startGB), "WindowStartCHK")),
      m_minStart(named(new QCheckBox(m_startGB), "MinStartCHK")),
      m_userDataGB(named(new QGroupBox(this), "userDataGB")),
      m_path(named(new QLineEdit(m_userDataGB), "userDFpathTxt")),
      m_browse(named(new QPushButton(m_userDataGB), "browseBtn")), m_langGB(named(new QGroupBox(this), "LangGB")),
      m_langLab(named(new QLabel(m_langGB), "langLab")), m_lang(named(new QComboBox(m_langGB), "LangCB")),
      m_accessGB(named(new QGroupBox(this), "cardAccessGB")),
      m_accessLab(named(new QLabel(m_accessGB), "cardAccessLab")),
      m_access(named(new QComboBox(m_accessGB), "cardAccessCB")),
      m_accessInUse(named(new QLabel(m_accessGB), "cardAccessInUse")),
      m_save(named(new QPushButton(this), "GenealSaveBtn"))
{
    setObjectName(QStringLiteral("general"));
    m_startGB->setGeometry(10, 30, 520, 80);
    m_windowStart->setGeometry(20, 22, 480, 24);
    m_minStart->setGeometry(20, 50, 480, 24);
    m_userDataGB->setGeometry(10, 115, 520, 60);
    m_path->setGeometry(20, 24, 380, 26);
    m_browse->setGeometry(410, 23, 95, 28);
    m_langGB->setGeometry(10, 180, 520, 60);
    m_langLab->setGeometry(20, 26, 150, 24);
    m_lang->setGeometry(180, 24, 320, 26);
    m_accessGB->setGeometry(10, 245, 520, 90);
    m_accessLab->setGeometry(20, 26, 150, 24);
    m_access->setGeometry(180, 24, 320, 26);
    m_accessInUse->setGeometry(20, 56, 480, 24);
    m_accessInUse->setTextFormat(Qt::PlainText);
#ifdef Q_OS_WIN
    // Windows has one road to the card, the direct one (there is no ModemManager): nothing to choose.
    m_accessGB->hide();
#endif
    m_save->setGeometry(435, 345, 95, 30);
    // Items start empty because retranslate only renames existing indexes, so the counts must be
    // in place before it runs.
    for (int i = 0; i < LangCount; ++i)
        m_lang->addItem(QString());
    // In the order of CardAccess.
    for (int i = 0; i < 3; ++i)
        m_access->addItem(QString());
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
        // This is the name in language i itself. When it equals the name in the current language,
        // the entry shows it once; otherwise it shows "name (own)". For example, the Simplified
        // Chinese entry under an English interface shows the English name with the Chinese one in
        // brackets.
        const QString own = langText(names[i], i);
        m_lang->setItemText(i, name == own ? own : QStringLiteral("%1 (%2)").arg(name, own));
    }
#ifndef Q_OS_WIN
    m_accessGB->setTitle(langText(Lang::CardAccessTitle));
    m_accessLab->setText(langText(Lang::CardAccessLabel));
    m_access->setItemText(static_cast<int>(CardAccess::Automatic), langText(Lang::CardAccessAutomatic));
    m_access->setItemText(static_cast<int>(CardAccess::ModemManager), langText(Lang::CardAccessModemManager));
    m_access->setItemText(static_cast<int>(CardAccess::Direct), langText(Lang::CardAccessDirect));
    // The in-use label carries translated text, so it is rebuilt along with the rest.
    showRoad();
#endif
    m_save->setText(langText(Lang::Save));
}

void general::showEvent(QShowEvent* event)
{
#ifndef Q_OS_WIN
    showRoad(); // the road may have been chosen since the page was made
#endif
    SettingsPageWidget::showEvent(event);
}

#ifndef Q_OS_WIN
// The road the program's card takes now; a card object that is not the program's (a test's) has none to show.
void general::showRoad()
{
    const QString road = programRoadText();
    // An empty road clears the label instead of showing the sentence with nothing filled in.
    m_accessInUse->setText(road.isEmpty() ? QString() : langText(Lang::CardAccessInUse).arg(road));
}

void general::saveCardAccess()
{
    // The combo index is taken as the CardAccess value, which depends on the items having been
    // added in enum order.
    const auto access = static_cast<CardAccess>(m_access->currentIndex());
    const CardAccess stored = parseCardAccess(namedCardAccess());
    // With no change, the card and the file are left alone.
    if (access == stored)
        return;
    auto* roads = qobject_cast<CardRoads*>(&Card::instance());
    if (!roads) {
        // Without a card that can switch roads, the choice is only written to the settings.
        writeCardAccess(cardAccessText(access));
        return;
    }
    // Asked on the card thread: whether a link stands is the card's question.
    CardThread::instance().run(
        this, [roads, access] { return roads->setAccess(access) ? 0 : 1; },
        [this, access, stored](int refused) {
            if (refused) {
                // The box goes back to the stored road, so it keeps matching what is written.
                m_access->setCurrentIndex(static_cast<int>(stored));
                MessageBox::information(this, QStringLiteral("LinkDesk"), langText(Lang::CardAccessWhileConnected));
                return;
            }
            // Written only after the card has taken the new road.
            writeCardAccess(cardAccessText(access));
            showRoad();
        });
}
#endif

void general::load(AppSettings& settings)
{
    m_settings = &settings;
    // The box follows the autostart entry itself: it may have been removed by the desktop's own settings.
    m_windowStart->setChecked(Autostart::isEnabled());
    // Saved as 2 or 0 below; any nonzero value reads as checked.
    m_minStart->setChecked(settings.MinStart != 0);
    // Shown as the system writes paths ("C:\\Users\\..." on Windows), kept as Qt writes them.
    m_path->setText(QDir::toNativeSeparators(userDataFile(settings)));
    // An out-of-range LangID, such as -1 or LangCount, falls back to LangSimplified.
    m_lang->setCurrentIndex(settings.LangID >= 0 && settings.LangID < LangCount ? settings.LangID : LangSimplified);
#ifndef Q_OS_WIN
    m_access->setCurrentIndex(static_cast<int>(parseCardAccess(namedCardAccess())));
#endif
}

void general::on_browseBtn_clicked()
{
    const QString file = QFileDialog::getOpenFileName(this, langText(Lang::UserDataFileChoose), QDir::homePath(),
                                                      QStringLiteral("*.db3"));
    // A cancelled dialog returns an empty name and leaves the field as it was.
    if (!file.isEmpty())
        m_path->setText(QDir::toNativeSeparators(file));
}

void general::on_GenealSaveBtn_clicked()
{
    // There is nothing to write into before load or setSettings has supplied a record.
    if (!m_settings)
        return;
    const QString path = QDir::fromNativeSeparators(m_path->text().trimmed());
    const QFileInfo file(path);
    // The file itself need not exist, only its folder. "/data/new.db3" passes if /data exists,
    // while "new.db3" fails as relative, and an existing folder fails as a directory.
    if (path.isEmpty() || !file.isAbsolute() || !file.absoluteDir().exists() || file.isDir()) {
        MessageBox::information(this, QStringLiteral("LinkDesk"),
                                langText(Lang::UserDataFileBad).arg(QDir::toNativeSeparators(path)));
        return;
    }
#ifndef Q_OS_WIN
    // A road cannot change under a standing link: said before anything is saved, so nothing half-saved follows.
    const auto stored = parseCardAccess(namedCardAccess());
    // A set connectionFlag means a link stands, so the box is reset and nothing of this save is
    // written.
    if (m_access->currentIndex() != static_cast<int>(stored) && connectionFlag().load()) {
        m_access->setCurrentIndex(static_cast<int>(stored));
        MessageBox::information(this, QStringLiteral("LinkDesk"), langText(Lang::CardAccessWhileConnected));
        return;
    }
#endif
    const bool autostart = m_windowStart->isChecked();
    QString error;
    // Autostart is only touched when the box differs from the system; on failure, the box is set
    // back to what the system has.
    if (autostart != Autostart::isEnabled() && !Autostart::setEnabled(autostart, m_program, &error)) {
        MessageBox::information(this, QStringLiteral("LinkDesk"), langText(Lang::AutostartFailed).arg(error));
        m_windowStart->setChecked(Autostart::isEnabled());
    }
    const int previousLang = m_settings->LangID;
    // Taken from the system rather than the box, so a failed change above is not recorded as done.
    m_settings->WindowStart = Autostart::isEnabled() ? 2 : 0;
    m_settings->MinStart = m_minStart->isChecked() ? 2 : 0;
    m_settings->userDFPath = path;
    m_settings->LangID = m_lang->currentIndex();
#ifndef Q_OS_WIN
    saveCardAccess();
#endif
    // The confirmation is already in the newly chosen language.
    MessageBox::information(this, QStringLiteral("LinkDesk"), langText(Lang::SaveOK, m_settings->LangID));
    emit writeINI();
    // The previous value was read before the record changed, so the announcement goes out only on
    // a real change.
    if (m_settings->LangID != previousLang)
        announceLanguageChange();
}
