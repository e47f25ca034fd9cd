#include "AppSettings.h"
#include "Autostart.h"
#include "CardRoads.h"
#include "ConnectionFlag.h"
#include "FramedWindow.h"
#include "LangTable.h"
#include "MessageBox.h"
#include "SettingsPageWidget.h"
#include "d_settingWin.h"
#include "d_tree.h"
#include "d_treeItem.h"
#include "general.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// The settings window and its general page, offscreen; message boxes answered through MessageBox.
class tst_settingwin : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void generalIsMadeWithTheWindowOthersOnFirstClick();
    void clickingAnEntryTwiceReloadsTheSamePage();
    void reshShowsGeneralAgain();
    void saveStoresTheValuesAndRelaysWriteIni_data();
    void saveStoresTheValuesAndRelaysWriteIni();
    void autostartEntryFollowsTheBox();
    void languageAppliesAtOnceEverywhere();
    void badUserDataPathIsRefused();
    void cardAccessIsSavedButNotWhileConnected();

private:
    template <typename T> T* child(const char* name)
    {
        T* w = m_win->findChild<T*>(QLatin1String(name));
        if (!w)
            qFatal("no widget %s", name);
        return w;
    }
    void click(int entry) { QTest::mousePress(m_win->tree()->items().at(entry), Qt::LeftButton); }

    std::unique_ptr<QTemporaryDir> m_dir;
    AppSettings m_settings;
    std::unique_ptr<d_settingWin> m_win;
};

void tst_settingwin::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QDir::setCurrent(m_dir->path());
    qputenv("XDG_CONFIG_HOME", m_dir->filePath(QStringLiteral("config")).toLocal8Bit());
    MessageBox::answeredBoxes().clear();
    m_settings = AppSettings{};
    m_settings.LangID = LangEnglish;
    setAppSettings(&m_settings);
    m_win = std::make_unique<d_settingWin>();
    m_win->setSettings(&m_settings);
}

void tst_settingwin::cleanup()
{
    m_win.reset();
    setAppSettings(nullptr);
}

void tst_settingwin::generalIsMadeWithTheWindowOthersOnFirstClick()
{
    QVERIFY(m_win->page(SettingsPage::General));
    QVERIFY(!m_win->page(SettingsPage::Internet));
    QCOMPARE(m_win->tree()->items().size(), 6);
    QCOMPARE(m_win->tree()->items().at(0)->caption(), QStringLiteral("General"));
    QCOMPARE(m_win->tree()->items().at(4)->caption(), QStringLiteral("PIN"));
    // A second window's column starts at the top as well.
    d_settingWin second;
    QCOMPARE(second.tree()->items().at(0)->pos(), m_win->tree()->items().at(0)->pos());
}

void tst_settingwin::clickingAnEntryTwiceReloadsTheSamePage()
{
    m_win->show();
    click(0);
    SettingsPageWidget* page = m_win->page(SettingsPage::General);
    QVERIFY(page->isVisible());
    QVERIFY(m_win->tree()->items().at(0)->isHighlighted());
    child<QCheckBox>("MinStartCHK")->setChecked(true); // typed, not saved
    click(0);
    QCOMPARE(m_win->page(SettingsPage::General), page);
    QVERIFY(!child<QCheckBox>("MinStartCHK")->isChecked());
}

void tst_settingwin::reshShowsGeneralAgain()
{
    m_win->show();
    m_settings.MinStart = 2;
    m_win->d_resh();
    QVERIFY(m_win->page(SettingsPage::General)->isVisible());
    QVERIFY(child<QCheckBox>("MinStartCHK")->isChecked());
    QVERIFY(m_win->tree()->items().at(0)->isHighlighted());
}

void tst_settingwin::saveStoresTheValuesAndRelaysWriteIni_data()
{
    QTest::addColumn<int>("lang");
    QTest::addColumn<QString>("confirmation");
    QTest::newRow("English") << 0 << "LinkDesk|Saved";
    QTest::newRow("Simplified Chinese confirms in the new language") << 2 << "LinkDesk|保存成功";
    QTest::newRow("Traditional Chinese") << 1 << "LinkDesk|保存成功";
}

void tst_settingwin::saveStoresTheValuesAndRelaysWriteIni()
{
    QFETCH(int, lang);
    QFETCH(QString, confirmation);
    m_win->d_resh();
    QCOMPARE(child<QLineEdit>("userDFpathTxt")->text(), QDir::current().absoluteFilePath("Derudiz.db3"));
    QSignalSpy relayed(m_win.get(), &d_settingWin::d_writeSign);
    child<QCheckBox>("MinStartCHK")->setChecked(true);
    child<QComboBox>("LangCB")->setCurrentIndex(lang);
    const QString path = m_dir->filePath(QStringLiteral("数据.db3"));
    child<QLineEdit>("userDFpathTxt")->setText(path);
    MessageBox::setNextAnswer(QMessageBox::Ok);
    QTest::mouseClick(child<QPushButton>("GenealSaveBtn"), Qt::LeftButton);
    QCOMPARE(relayed.size(), 1);
    QCOMPARE(MessageBox::answeredBoxes(), QStringList{confirmation});
    QCOMPARE(m_settings.MinStart, 2);
    QCOMPARE(m_settings.WindowStart, 0);
    QCOMPARE(m_settings.userDFPath, path);
    QCOMPARE(m_settings.LangID, lang);
}

void tst_settingwin::autostartEntryFollowsTheBox()
{
    m_win->d_resh();
    auto* page = static_cast<general*>(m_win->page(SettingsPage::General));
    page->setProgramPath(QStringLiteral("/opt/card suite/cardsuite"));
    child<QCheckBox>("WindowStartCHK")->setChecked(true);
    MessageBox::setNextAnswer(QMessageBox::Ok);
    QTest::mouseClick(child<QPushButton>("GenealSaveBtn"), Qt::LeftButton);
    QFile entry(Autostart::entryPath());
    QVERIFY(entry.open(QIODevice::ReadOnly));
    QVERIFY(entry.readAll().contains("\nExec=\"/opt/card suite/cardsuite\"\n"));
    QCOMPARE(m_settings.WindowStart, 2);

    child<QCheckBox>("WindowStartCHK")->setChecked(false);
    MessageBox::setNextAnswer(QMessageBox::Ok);
    QTest::mouseClick(child<QPushButton>("GenealSaveBtn"), Qt::LeftButton);
    QVERIFY(!QFile::exists(Autostart::entryPath()));
    QCOMPARE(m_settings.WindowStart, 0);
}

void tst_settingwin::languageAppliesAtOnceEverywhere()
{
    m_win->d_resh();
    // Another open window of the program, with its frame.
    FramedWindow other(langText(Lang::PhoneBook), QStringLiteral(":settingBack"), nullptr);
    QCOMPARE(other.statusText(), QStringLiteral("Disconnected"));
    QCOMPARE(child<QPushButton>("GenealSaveBtn")->text(), QStringLiteral("Save"));
    child<QComboBox>("LangCB")->setCurrentIndex(LangSimplified);
    MessageBox::setNextAnswer(QMessageBox::Ok);
    QTest::mouseClick(child<QPushButton>("GenealSaveBtn"), Qt::LeftButton);
    QCOMPARE(child<QPushButton>("GenealSaveBtn")->text(), langText(Lang::Save, LangSimplified));
    QCOMPARE(m_win->tree()->items().at(0)->caption(), langText(Lang::NormalSetup, LangSimplified));
    QCOMPARE(child<QComboBox>("LangCB")->itemText(0),
             langText(Lang::English, LangSimplified) + QStringLiteral(" (English)"));
    QCOMPARE(other.titleLabel()->text(), langText(Lang::PhoneBook, LangSimplified));
    QCOMPARE(other.statusText(), langText(Lang::Disconnected, LangSimplified));
    QCOMPARE(m_win->titleLabel()->text(), langText(Lang::Setting, LangSimplified));
    // The entries still lead to their pages under the new captions.
    click(1);
    QVERIFY(!m_win->page(SettingsPage::General)->isVisible());
}

void tst_settingwin::badUserDataPathIsRefused()
{
    m_win->d_resh();
    QSignalSpy relayed(m_win.get(), &d_settingWin::d_writeSign);
    m_settings.userDFPath = QStringLiteral("/kept.db3");
    child<QLineEdit>("userDFpathTxt")->setText(QStringLiteral("/no/such/folder/x.db3"));
    MessageBox::setNextAnswer(QMessageBox::Ok);
    QTest::mouseClick(child<QPushButton>("GenealSaveBtn"), Qt::LeftButton);
    QCOMPARE(relayed.size(), 0);
    QCOMPARE(m_settings.userDFPath, QStringLiteral("/kept.db3"));
    QCOMPARE(MessageBox::answeredBoxes().size(), 1);
    QVERIFY(MessageBox::answeredBoxes().at(0).contains("/no/such/folder/x.db3"));
}

// The card access goes to AppSetting.ini's [Card] access; while connected the change is refused before anything
// of the page is saved.
void tst_settingwin::cardAccessIsSavedButNotWhileConnected()
{
    m_win->d_resh();
    QSignalSpy relayed(m_win.get(), &d_settingWin::d_writeSign);
    auto* access = child<QComboBox>("cardAccessCB");
    QCOMPARE(access->currentIndex(), int(CardAccess::Automatic));

    connectionFlag() = true;
    access->setCurrentIndex(int(CardAccess::Direct));
    MessageBox::setNextAnswer(QMessageBox::Ok);
    QTest::mouseClick(child<QPushButton>("GenealSaveBtn"), Qt::LeftButton);
    connectionFlag() = false;
    QCOMPARE(relayed.size(), 0);
    QCOMPARE(access->currentIndex(), int(CardAccess::Automatic));
    QCOMPARE(namedCardAccess(), QString());
    QCOMPARE(MessageBox::answeredBoxes().size(), 1);
    QVERIFY(MessageBox::answeredBoxes().at(0).endsWith(langText(Lang::CardAccessWhileConnected)));

    access->setCurrentIndex(int(CardAccess::ModemManager));
    MessageBox::setNextAnswer(QMessageBox::Ok);
    QTest::mouseClick(child<QPushButton>("GenealSaveBtn"), Qt::LeftButton);
    QCOMPARE(relayed.size(), 1);
    QCOMPARE(namedCardAccess(), QStringLiteral("modemmanager"));
    QCOMPARE(parseCardAccess(namedCardAccess()), CardAccess::ModemManager);
}

QTEST_MAIN(tst_settingwin)
#include "tst_settingwin.moc"
