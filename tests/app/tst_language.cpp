/*
 * Checks that the program shows no text in a script foreign to its chosen language. The checks
 * cover every window, dialog, context menu and message box, after a start in a language, after a
 * change of language at run time, and after a first start that takes the language from the locale.
 * The helpers turn widget trees into Text pairs: `walkEverything` opens and builds each view,
 * `collect` reads their captions, and `verifyLanguage` passes each text to ScriptCheck. Other
 * slots check that captions fit their widgets, that the language list is correct, and that the
 * window sources hold no Chinese literal. Each test runs in a fresh temporary current directory,
 * so the settings files and the database it writes start empty.
 */
#include "../support/ScriptCheck.h"
#include "AppSettings.h"
#include "Dlg_SendMsg.h"
#include "HelpWindow.h"
#include "LangTable.h"
#include "MessageBox.h"
#include "PhoneBookStore.h"
#include "PinPrompt.h"
#include "SeleContect.h"
#include "SettingsPages.h"
#include "connectedState.h"
#include "connectingDlg.h"
#include "d_label.h"
#include "d_mainWindow.h"
#include "d_msg.h"
#include "d_newGroup.h"
#include "d_outimport.h"
#include "d_phone.h"
#include "d_setINI.h"
#include "d_settingWin.h"
#include "smsManage.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

// Every window and dialog, walked through its objects in each language: no text of another script may show.
class tst_language : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void everyWindowSpeaksTheLanguage_data();
    void everyWindowSpeaksTheLanguage();
    void changeOfLanguageReachesEveryWindow_data();
    void changeOfLanguageReachesEveryWindow();
    void firstStartSpeaksTheLocale_data();
    void firstStartSpeaksTheLocale();
    void existingLanguageIsKept();
    void captionsFit_data();
    void captionsFit();
    void languageListNamesEachLanguageInItsOwnScript();
    void helpButtonOpensHelp();
    void newMessageButtonSaysSo();
    void noChineseLiteralInWindowCode();

private:
    // Replaced in init, so the previous test's directory is removed as its QTemporaryDir is
    // destroyed, and each test begins without AppSetting.ini, Profile.ini or a database.
    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {

// One shown text: `where` is the object path with a suffix naming the kind of text (tip, name,
// title, item, header, placeholder), so a failure says exactly which property held the foreign
// text.
struct Text {
    QString where;
    QString text;
};

// Builds the path from the object up to its top parent, prepending each level, so the top comes
// first. An unnamed object stands as its class name, so a QLabel named "title" in an unnamed
// QDialog gives "QDialog/title".
QString pathOf(const QObject* object)
{
    QStringList names;
    for (const QObject* o = object; o; o = o->parent())
        names.prepend(o->objectName().isEmpty() ? QString::fromLatin1(o->metaObject()->className()) : o->objectName());
    return names.join(u'/');
}

// Reads the display text and tool tip of column 0 of each row, then recurses into that row's
// children. Headers are read at every call, so nested levels repeat them; repeats only raise the
// count that verifyLanguage checks.
void itemTexts(const QAbstractItemModel* model, const QModelIndex& parent, const QString& where, QList<Text>& out,
               int depth = 0)
{
    // A null model adds nothing. Depth stops after 3, so at most four levels of a tree are read.
    if (!model || depth > 3)
        return;
    // At most 100 rows per parent, which keeps a large model from slowing the walk.
    const int rows = std::min(model->rowCount(parent), 100);
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        out.append({where + QStringLiteral(" item"), index.data().toString()});
        out.append({where + QStringLiteral(" tip"), index.data(Qt::ToolTipRole).toString()});
        itemTexts(model, index, where, out, depth + 1);
    }
    for (int column = 0; column < model->columnCount(); ++column)
        out.append({where + QStringLiteral(" header"), model->headerData(column, Qt::Horizontal).toString()});
}

// Every text a widget and its children show: captions, titles, tips, names, items and headers. The cells of
// message and contact tables hold the user's data, and the language list names each language in its own
// script on purpose; neither is looked at.
void collect(QWidget* root, QList<Text>& out)
{
    // findChildren searches recursively. The root is prepended so its own title and tip are read
    // too.
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : std::as_const(widgets)) {
        const QString where = pathOf(w);
        out.append({where + QStringLiteral(" tip"), w->toolTip()});
        out.append({where + QStringLiteral(" name"), w->accessibleName()});
        // Only windows have a title that shows, so child widgets' titles are not collected.
        if (w->isWindow())
            out.append({where + QStringLiteral(" title"), w->windowTitle()});
        if (auto* label = qobject_cast<QLabel*>(w))
            out.append({where, label->text()});
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            out.append({where, button->text()});
        if (auto* group = qobject_cast<QGroupBox*>(w))
            out.append({where, group->title()});
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            out.append({where + QStringLiteral(" placeholder"), edit->placeholderText()});
        if (auto* menu = qobject_cast<QMenu*>(w))
            out.append({where, menu->title()});
        // The language list is skipped by its object name. If it is renamed, its names in other
        // scripts are collected and fail the check.
        if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->objectName() != QLatin1String("LangCB")) {
            for (int i = 0; i < combo->count(); ++i)
                out.append({where + QStringLiteral(" item"), combo->itemText(i)});
        }
        // Tree widgets have all their items read. Other views have only their headers read, unless
        // the class is exactly QTreeView. A subclass or a table keeps its cells unread, because
        // those cells hold user data.
        if (auto* tree = qobject_cast<QTreeWidget*>(w))
            itemTexts(tree->model(), {}, where, out);
        else if (auto* view = qobject_cast<QAbstractItemView*>(w); view && view->model()) {
            for (int column = 0; column < view->model()->columnCount(); ++column)
                out.append(
                    {where + QStringLiteral(" header"), view->model()->headerData(column, Qt::Horizontal).toString()});
            if (QString::fromLatin1(view->metaObject()->className()) == QLatin1String("QTreeView"))
                itemTexts(view->model(), {}, where, out);
        }
    }
    // Actions are found anywhere under the root, including those in menus and toolbars, and both
    // their text and their tool tip are checked.
    const QList<QAction*> actions = root->findChildren<QAction*>();
    for (QAction* action : actions) {
        out.append({pathOf(action), action->text()});
        out.append({pathOf(action) + QStringLiteral(" tip"), action->toolTip()});
    }
}

// Menus built for a right click are walked as they open, then closed.
void collectPopupWhenOpen(QList<Text>& out)
{
    // The zero-delay timer fires at the next pass of an event loop, so it must be queued before
    // the call that opens the menu. A menu that holds that call in its own loop is found there as
    // the active popup, and closing it lets the call go on. With no active popup, nothing is
    // added. `out` is captured by reference and must outlive that pass.
    QTimer::singleShot(0, qApp, [&out] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            collect(popup, out);
            popup->close();
        }
    });
}

// Writes both files into the temporary current directory, so a d_mainWindow built afterwards finds
// them and no missing-file notices appear. A QVERIFY failure here only returns from the helper,
// but it is still recorded as a failure of the calling test.
void writeSettings(int langId)
{
    d_setINI store(QStringLiteral("AppSetting.ini"));
    store.writeDefaults(QDate::currentDate());
    store.writeValue(QStringLiteral("General"), QStringLiteral("LangID"), QString::number(langId));
    QVERIFY(store.sync());
    writeDefaultProfile(QStringLiteral("Profile.ini"));
}

// Opens every view and each settings page before collecting, so views built on first use exist
// when they are read.
void walkEverything(d_mainWindow& window, QList<Text>& out)
{
    window.show();
    window.showSetDlg();
    for (const SettingsPageInfo& info : settingsPages())
        window.settingWindow()->showPage(info.page);
    window.showSmsDlg();
    window.showPhoneDlg();
    window.showHelp();
    window.showHelpWindow();
    window.dialDialog();
    collect(&window, out);
    // Windows under the main window were already read by the first collect call. Only top-level
    // windows outside it are read here, so none is counted twice.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top != &window && !window.isAncestorOf(top))
            collect(top, out);
    }

    // Dialogs a click opens modally, built here as those clicks build them.
    Dlg_SendMsg compose(nullptr, window.messageWindow()->localModel(), &window.messageWindow()->store());
    // The compose dialog is read twice, once empty and once with a receiver and forwarded text, so
    // texts that appear only in the filled state are checked as well.
    collect(&compose, out);
    compose.setReceivers({QStringLiteral("10086")});
    compose.setForwardText(QStringLiteral("x"));
    collect(&compose, out);
    // The store is opened on a database in the temporary directory, so the picker and group
    // dialogs work on an empty phone book.
    PhoneBookStore book(QDir::current().filePath(QStringLiteral("Derudiz.db3")));
    SeleContect picker(book, nullptr, false);
    collect(&picker, out);
    // Each of the three group dialog modes may show different captions, so each one is built and
    // read.
    for (int mode : {d_newGroup::NewGroup, d_newGroup::Rename, d_newGroup::Pick}) {
        d_newGroup group(nullptr, book, QStringLiteral("g"), mode);
        collect(&group, out);
    }
    d_outimport import(nullptr, QDir::current().filePath(QStringLiteral("Derudiz.db3")));
    collect(&import, out);
    d_msg result;
    collect(&result, out);
    // Both kinds of code prompt are read, each with an attempt count, so the text with the count
    // filled in is checked.
    PinPrompt pin(PinPrompt::Kind::Pin, 3);
    collect(&pin, out);
    PinPrompt puk(PinPrompt::Kind::Puk, 10);
    collect(&puk, out);

    // Right-click menus of the phone book's tree and table.
    d_phone* phone = window.phoneWindow();
    // One popup catcher is queued before each context-menu call, because each catcher handles only
    // the menu active when it fires.
    collectPopupWhenOpen(out);
    phone->on_leftPanel_customContextMenuRequested(QPoint(5, 5));
    collectPopupWhenOpen(out);
    phone->on_centerWidget_customContextMenuRequested(QPoint(5, 5));

    // Boxes, answered as they come.
    MessageBox::answeredBoxes().clear();
    phone->on_addBtn_clicked();
    // The answer is queued before the save without a name, which is expected to raise a box.
    // Without a queued answer, the box would have nothing to answer it.
    MessageBox::setNextAnswer(QMessageBox::Ok);
    phone->on_saveBtn_clicked(); // no name
    phone->on_cancelBtn_clicked();
    // A new-group dialog with an empty name, so a click on its add button raises a box.
    d_newGroup empty(nullptr, book, QString(), d_newGroup::NewGroup);
    MessageBox::setNextAnswer(QMessageBox::Ok);
    if (auto* add = empty.findChild<QPushButton*>(QStringLiteral("addBtn")))
        add->click();
    for (const QString& box : std::as_const(MessageBox::answeredBoxes()))
        out.append({QStringLiteral("message box"), box});
}

// Empty texts are skipped and not counted. ScriptCheck returns the foreign character it found, or
// an empty string when there is none, and the failure message names the path, the text and that
// character.
void verifyLanguage(const QList<Text>& texts, int langId)
{
    int looked = 0;
    for (const Text& t : texts) {
        if (t.text.isEmpty())
            continue;
        ++looked;
        const QString found = ScriptCheck::foreignCharacter(t.text, langId);
        QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("%1 shows \"%2\" (%3)").arg(t.where, t.text, found)));
    }
    // More than 200 non-empty texts must be seen. A walk that reached almost nothing, for example
    // after objects were renamed, then fails instead of passing vacuously.
    QVERIFY2(looked > 200, qPrintable(QString::number(looked)));
}

} // namespace

void tst_language::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir::setCurrent(m_dir->path()));
    MessageBox::answeredBoxes().clear();
    d_label::setMaximiseToggle(true);
}

// Hides every top-level window, so a parentless window left over from one test is not read by the
// next test's walk of the top-level widgets.
void tst_language::cleanup()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        top->hide();
}

void tst_language::everyWindowSpeaksTheLanguage_data()
{
    QTest::addColumn<int>("langId");
    QTest::newRow("English") << LangEnglish;
    QTest::newRow("Traditional Chinese") << LangTraditional;
    QTest::newRow("Simplified Chinese") << LangSimplified;
}

void tst_language::everyWindowSpeaksTheLanguage()
{
    QFETCH(int, langId);
    // The settings must be written before the window is built, because the window reads them when
    // it is constructed.
    writeSettings(langId);
    d_mainWindow window;
    QList<Text> texts;
    walkEverything(window, texts);
    verifyLanguage(texts, langId);
}

void tst_language::changeOfLanguageReachesEveryWindow_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::newRow("Simplified to English") << LangSimplified << LangEnglish;
    QTest::newRow("Simplified to Traditional") << LangSimplified << LangTraditional;
    QTest::newRow("English to Traditional") << LangEnglish << LangTraditional;
}

// Every window is built in one language, then the language is chosen on the general page and saved: what
// the windows show is in the new language at once, without a restart.
void tst_language::changeOfLanguageReachesEveryWindow()
{
    QFETCH(int, from);
    QFETCH(int, to);
    writeSettings(from);
    d_mainWindow window;
    QList<Text> before;
    // The first walk builds every view in the old language, so the check below proves that windows
    // which already exist are updated.
    walkEverything(window, before);

    window.showSetDlg();
    window.settingWindow()->showPage(SettingsPage::General);
    auto* list = window.settingWindow()->findChild<QComboBox*>(QStringLiteral("LangCB"));
    QVERIFY(list);
    // The combo's index is used as the language id, so the list's order must follow the ids.
    list->setCurrentIndex(to);
    MessageBox::setNextAnswer(QMessageBox::Ok);
    window.settingWindow()->findChild<QPushButton*>(QStringLiteral("GenealSaveBtn"))->click();
    // The saved setting must already hold the new id after the click, and no restart is needed.
    QCOMPARE(appSettings()->LangID, to);

    QList<Text> after;
    // The windows are read again without being rebuilt. Texts set only at construction would still
    // show the old language here.
    collect(&window, after);
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top != &window && !window.isAncestorOf(top))
            collect(top, after);
    }
    verifyLanguage(after, to);
    // The main window's large captions are the new language's.
    QCOMPARE(window.findChild<d_label*>(QStringLiteral("messageButton"))->caption()->text(),
             langText(Lang::ShortMessage, to));
}

void tst_language::firstStartSpeaksTheLocale_data()
{
    QTest::addColumn<QByteArray>("lang");
    QTest::addColumn<int>("langId");
    QTest::newRow("C.UTF-8") << QByteArray("C.UTF-8") << LangEnglish;
    QTest::newRow("en_GB.UTF-8") << QByteArray("en_GB.UTF-8") << LangEnglish;
    QTest::newRow("zh_TW.UTF-8") << QByteArray("zh_TW.UTF-8") << LangTraditional;
    QTest::newRow("zh_CN.UTF-8") << QByteArray("zh_CN.UTF-8") << LangSimplified;
}

// No AppSetting.ini: the two notices and the window are in the locale's language, and the new file keeps it.
void tst_language::firstStartSpeaksTheLocale()
{
    QFETCH(QByteArray, lang);
    QFETCH(int, langId);
    // LC_ALL and LC_MESSAGES override LANG in POSIX locale resolution, so they are cleared to let
    // LANG alone decide.
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
    qputenv("LANG", lang);
    // Two answers are queued, one for each missing-file notice raised while the window is built.
    MessageBox::setNextAnswer(QMessageBox::Ok);
    MessageBox::setNextAnswer(QMessageBox::Ok);
    d_mainWindow window;
    // LANG is cleared right after construction, so later tests do not inherit the locale.
    qunsetenv("LANG");
    const QStringList boxes = MessageBox::answeredBoxes();
    QCOMPARE(boxes.size(), 2);
    // Answered boxes are recorded as title and text joined by '|', which is why the expected value
    // is built that way.
    QCOMPARE(boxes[0], langText(Lang::NoticeTitle, langId) + u'|' + langText(Lang::SettingsFileMissing, langId));
    QCOMPARE(boxes[1], langText(Lang::NoticeTitle, langId) + u'|' + langText(Lang::ProfileFileMissing, langId));
    for (const QString& box : boxes)
        QVERIFY2(!box.contains(u'\''), qPrintable(box));
    // The newly written settings file stores the language chosen from the locale.
    QCOMPARE(d_setINI(QStringLiteral("AppSetting.ini")).readValue("General", "LangID"), QString::number(langId));
    QCOMPARE(window.findChild<QLabel*>(QStringLiteral("statusText"))->text(), langText(Lang::Disconnected, langId));
}

void tst_language::existingLanguageIsKept()
{
    writeSettings(LangSimplified);
    // A locale that differs from the stored language must not replace it, either in the settings
    // in memory or in the file.
    qputenv("LANG", "en_GB.UTF-8");
    d_mainWindow window;
    qunsetenv("LANG");
    QCOMPARE(appSettings()->LangID, LangSimplified);
    QCOMPARE(d_setINI(QStringLiteral("AppSetting.ini")).readValue("General", "LangID"), QStringLiteral("2"));
}

// Three rows for each language: started in it at the normal size, started in it and maximised, and
// switched to it at run time.
void tst_language::captionsFit_data()
{
    QTest::addColumn<int>("langId");
    QTest::addColumn<bool>("maximised");
    QTest::addColumn<bool>("switched");
    for (int lang : {LangEnglish, LangTraditional, LangSimplified}) {
        // The names are indexed by the language id, so the ids must run from 0 in this order.
        const char* const langName[] = {"English", "Traditional", "Simplified"};
        QTest::newRow(QByteArray(langName[lang]).append(", 800x534").constData()) << lang << false << false;
        QTest::newRow(QByteArray(langName[lang]).append(", maximised").constData()) << lang << true << false;
        QTest::newRow(QByteArray(langName[lang]).append(", 800x534, switched at run time").constData())
            << lang << false << true;
    }
}

// Every one-line caption of the windows is as wide as its text, at the normal size and maximised, whether
// the program started in the language or was switched to it.
void tst_language::captionsFit()
{
    QFETCH(int, langId);
    QFETCH(bool, maximised);
    QFETCH(bool, switched);
    // The run-time switch starts from a different language: English for both Chinese variants, and
    // Simplified for English. Each switched row therefore really changes the language.
    const int other = langId == LangEnglish ? LangSimplified : LangEnglish;
    writeSettings(switched ? other : langId);
    d_mainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    if (switched) {
        window.showSetDlg();
        window.settingWindow()->showPage(SettingsPage::General);
        window.settingWindow()->findChild<QComboBox*>(QStringLiteral("LangCB"))->setCurrentIndex(langId);
        MessageBox::setNextAnswer(QMessageBox::Ok);
        window.settingWindow()->findChild<QPushButton*>(QStringLiteral("GenealSaveBtn"))->click();
        window.settingWindow()->hide();
    }
    // Maximising comes after the switch, so the switched texts are measured at the final size.
    window.setWinstat(maximised);
    QList<QWidget*> views = {&window};
    window.showSetDlg();
    for (const SettingsPageInfo& info : settingsPages())
        window.settingWindow()->showPage(info.page);
    views.append(window.settingWindow());
    window.showSmsDlg();
    views.append(window.messageWindow());
    window.showPhoneDlg();
    views.append(window.phoneWindow());
    window.showHelp();
    views.append(window.statisticsWindow());
    for (QWidget* view : views) {
        view->show();
        // Processes pending events so that layouts and sizes settle after show() and before widths
        // are measured.
        QApplication::processEvents();
        const QList<QLabel*> labels = view->findChildren<QLabel*>();
        for (QLabel* label : labels) {
            const QString text = label->text();
            // Skips labels that are empty, that wrap or span several lines, that are hidden, or
            // that hold rich text. Text starting with '<' is also skipped, since such text may be
            // laid out as markup and its plain width would mean nothing.
            if (text.isEmpty() || label->wordWrap() || text.contains(u'\n') || !label->isVisibleTo(view) ||
                label->textFormat() == Qt::RichText || text.startsWith(u'<'))
                continue;
            // The width the text needs in the label's own font is compared with the label's
            // contents rectangle, which excludes its frame and margins.
            const int need = label->fontMetrics().horizontalAdvance(text);
            QVERIFY2(need <= label->contentsRect().width(), qPrintable(QStringLiteral("%1 \"%2\": %3 px in %4")
                                                                           .arg(pathOf(label), text)
                                                                           .arg(need)
                                                                           .arg(label->contentsRect().width())));
        }
        const QList<QAbstractButton*> buttons = view->findChildren<QAbstractButton*>();
        for (QAbstractButton* button : buttons) {
            if (button->text().isEmpty() || !button->isVisibleTo(view))
                continue;
            // A push button's text sits between its frame margins; the size hint holds them.
            QVERIFY2(button->width() >= button->sizeHint().width() ||
                         button->fontMetrics().horizontalAdvance(button->text()) + 8 <= button->width(),
                     qPrintable(QStringLiteral("%1 \"%2\": %3 px wide, needs %4")
                                    .arg(pathOf(button), button->text())
                                    .arg(button->width())
                                    .arg(button->sizeHint().width())));
        }
        // Hidden so that the next view is shown and measured on its own.
        view->hide();
    }
}

void tst_language::languageListNamesEachLanguageInItsOwnScript()
{
    // Whatever the window's language, each entry holds its own language's native name, and these
    // three literals sit outside the folders scanned by noChineseLiteralInWindowCode.
    for (int lang : {LangEnglish, LangTraditional, LangSimplified}) {
        writeSettings(lang);
        d_mainWindow window;
        window.showSetDlg();
        window.settingWindow()->showPage(SettingsPage::General);
        auto* list = window.settingWindow()->findChild<QComboBox*>(QStringLiteral("LangCB"));
        QVERIFY(list);
        QVERIFY2(list->itemText(0).contains(QStringLiteral("English")), qPrintable(list->itemText(0)));
        QVERIFY2(list->itemText(1).contains(QStringLiteral("繁體中文")), qPrintable(list->itemText(1)));
        QVERIFY2(list->itemText(2).contains(QStringLiteral("简体中文")), qPrintable(list->itemText(2)));
        // And in the language of the window.
        for (int i = 0; i < LangCount; ++i) {
            // The list's order must match the language ids, since entry i starts with the name of
            // language i in the window's language.
            const Lang names[LangCount] = {Lang::English, Lang::TraditionalChinese, Lang::SimplifiedChinese};
            QVERIFY(list->itemText(i).startsWith(langText(names[i], lang)));
        }
    }
}

void tst_language::helpButtonOpensHelp()
{
    writeSettings(LangEnglish);
    d_mainWindow window;
    window.show();
    auto* help = window.findChild<d_label*>(QStringLiteral("helpButton"));
    QVERIFY(help);
    // (5, 5) is near the top-left of the large label, inside its area, so the click is received by
    // the label.
    QTest::mouseClick(help, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(window.helpWindow());
    QVERIFY(window.helpWindow()->isVisible());
    QVERIFY(!window.statisticsWindow() || !window.statisticsWindow()->isVisible());
    const QString text = window.helpWindow()->findChild<QLabel*>(QStringLiteral("helpText"))->text();
    QVERIFY(text.contains(HelpWindow::readmeAddress()));
    // Only the first four characters of each window's name must appear in the help text, not the
    // whole caption.
    for (const Lang window : {Lang::Connection, Lang::ShortMessage, Lang::PhoneBook, Lang::Setting})
        QVERIFY2(text.contains(langText(window, LangEnglish).left(4)), qPrintable(text));
    // The statistics are one click further.
    window.helpWindow()->findChild<QPushButton*>(QStringLiteral("statisticsBtn"))->click();
    QVERIFY(window.statisticsWindow()->isVisible());
    // 4 is the same page index that childrenShowTheConnectionState expects for the statistics
    // view.
    QCOMPARE(window.pageIndex(), 4);
}

void tst_language::newMessageButtonSaysSo()
{
    writeSettings(LangEnglish);
    d_mainWindow window;
    window.showSmsDlg();
    QAction* add = window.messageWindow()->findChild<QAction*>(QStringLiteral("newAcn"));
    QVERIFY(add);
    // The action's text and its tool tip are both compared, so neither one may keep a different
    // wording.
    QCOMPARE(add->text(), QStringLiteral("New message"));
    QCOMPARE(add->toolTip(), QStringLiteral("New message"));
}

// Window texts live in the language table; a Chinese literal in a window's source would show in every
// language.
void tst_language::noChineseLiteralInWindowCode()
{
    // CARDSUITE_SOURCE_DIR must be defined at build time as the source root. The tests folder is
    // not among the scanned folders, so its own Chinese literals are not flagged.
    const QDir root(QStringLiteral(CARDSUITE_SOURCE_DIR));
    int files = 0;
    for (const char* folder : {"app", "sms", "phonebook", "settings", "connection"}) {
        QDirIterator it(root.filePath(QLatin1String(folder)),
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.ui")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            ++files;
            // Each line is checked against English, so any character foreign to English fails. The
            // message gives the file and a one-based line number.
            const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
            for (qsizetype i = 0; i < lines.size(); ++i) {
                QVERIFY2(ScriptCheck::foreignCharacter(lines[i], LangEnglish).isEmpty(),
                         qPrintable(QStringLiteral("%1:%2: %3").arg(file.fileName()).arg(i + 1).arg(lines[i])));
            }
        }
    }
    // More than 50 files must be scanned, so a wrong source path that finds nothing fails instead
    // of passing.
    QVERIFY(files > 50);
}

// Builds the QApplication and runs the private slots in declaration order, with init before each
// slot and cleanup after it.
QTEST_MAIN(tst_language)
#include "tst_language.moc"
