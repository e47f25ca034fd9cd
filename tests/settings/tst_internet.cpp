/*
 * Tests the connection profile page offscreen: init gives every test a fresh card simulator folder
 * holding Profile.ini with the default profile "Kelmora", settings in English, and a page loaded
 * from them. Tests act as a user would, clicking radio buttons on their indicator and choosing
 * list entries, then check the widgets, the message boxes answered and the file itself, read back
 * through ProfileStore or QSettings. An edit starts with handRAD then addBtn or editBtn, and
 * saveBtn or redoBtn ends it. The APN lookup tests start the simulator with a scenario first, then
 * wait for isLookingUp to turn false.
 */
#include "AppSettings.h"
#include "E2eCard.h"
#include "LangTable.h"
#include "MessageBox.h"
#include "PageTestSupport.h"
#include "ProfileStore.h"
#include "ProgramCardRelease.h"
#include "internet.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

// The connection profile page offscreen, on a Profile.ini in a temporary folder; the APN lookup against the
// card simulator and Debian's provider database.
class tst_internet : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void listsProfilesWithTheDefaultMarked();
    void keysAreReadInEitherCase();
    void addSavesANewProfileInChinese();
    void saveRefusals_data();
    void saveRefusals();
    void editThenUndoKeepsTheProfile();
    void editRenamesOnlyWhenSaved();
    void editSameNameOverwrites();
    void editKeepsTheAuthenticationType();
    void deleteAndDefaultWithTwoDefaults();
    void defaultConnectShowsTheChosenProfile();
    void profileChoiceIsKeptAcrossARestart();
    void authenticationAndIpType_data();
    void authenticationAndIpType();
    void fileStaysPrivate();
    void lookupOffersAChoiceOfSeveralApns();
    void lookupSingleApnAndUnknownNetwork_data();
    void lookupSingleApnAndUnknownNetwork();

private:
    // A missing widget ends the whole run through qFatal, since every later step would use it.
    template <typename T> T* child(const char* name) { return requiredChild<T>(m_page.get(), name); }
    void click(const char* name) { clickIndicator(child<QAbstractButton>(name)); }
    QStringList listed()
    {
        QStringList items;
        for (int i = 0; i < child<QComboBox>("proList")->count(); ++i)
            items << child<QComboBox>("proList")->itemText(i);
        return items;
    }
    void choose(const QString& text)
    {
        auto* list = child<QComboBox>("proList");
        list->setCurrentIndex(list->findText(text));
        // setCurrentIndex does not emit activated, so the slot a user's choice reaches is called
        // by hand; a text not listed gives index -1 and an empty selection.
        m_page->on_proList_activated(text);
    }
    // The profile file lives in the simulator's folder, so it goes with m_card.
    QString file() const { return m_card->filePath("Profile.ini"); }
    void startWith(const QByteArray& scenario);

    std::unique_ptr<E2eCard> m_card;
    AppSettings m_settings;
    std::unique_ptr<internet> m_page;
};

void tst_internet::init()
{
    m_card = std::make_unique<E2eCard>();
    MessageBox::answeredBoxes().clear();
    // Reset with LangID 0, so a language set by one test cannot reach the next.
    m_settings = AppSettings{};
    m_settings.LangID = 0;
    // The page reads settings through this global pointer; cleanup clears it once the page is
    // gone.
    setAppSettings(&m_settings);
    createPrivateFile(file());
    writeDefaultProfile(file());
    m_page = std::make_unique<internet>(nullptr, file());
    m_page->load(m_settings);
}

void tst_internet::cleanup()
{
    // The page goes first, while the folder holding its file and the settings it points to still
    // exist.
    m_page.reset();
    m_card.reset();
    setAppSettings(nullptr);
}

void tst_internet::listsProfilesWithTheDefaultMarked()
{
    // The default profile is shown with " (default)" after its name.
    QCOMPARE(listed(), QStringList{"Kelmora (default)"});
    QCOMPARE(child<QLineEdit>("userTxt")->text(), QStringLiteral("marten"));
    QCOMPARE(child<QLineEdit>("passTxt")->text(), QStringLiteral("480317"));
    QCOMPARE(child<QLineEdit>("passTxt")->echoMode(), QLineEdit::Password);
    // The default profile uses a dynamic APN.
    QVERIFY(child<QRadioButton>("dynRAD")->isChecked());
    // Built in the automatic choice: everything off.
    QVERIFY(child<QRadioButton>("autoProRAD")->isChecked());
    QVERIFY(!child<QPushButton>("addBtn")->isEnabled());
    QVERIFY(child<QPushButton>("advnBtn")->isHidden());
}

void tst_internet::keysAreReadInEitherCase()
{
    {
        QSettings ini(file(), QSettings::IniFormat);
        // Keys in other letter cases than the page writes, as a hand-edited file might hold;
        // AUTOAPN "0" must still select a fixed APN.
        ini.setValue("Hand/password", "lower");
        ini.setValue("Hand/AUTOAPN", "0");
        ini.setValue("Hand/apn", "corp.example");
    }
    // Rereads the file so the new group appears in the list.
    m_page->fillProfileList();
    choose("Hand");
    QCOMPARE(child<QLineEdit>("passTxt")->text(), QStringLiteral("lower"));
    QVERIFY(child<QRadioButton>("staticRAD")->isChecked());
    QCOMPARE(child<QLineEdit>("APNTxt")->text(), QStringLiteral("corp.example"));
}

void tst_internet::addSavesANewProfileInChinese()
{
    // The new profile is named in the interface language; in Simplified Chinese its INI group is Chinese.
    m_settings.LangID = LangSimplified;
    // The page retranslates on a LanguageChange event, after LangID was changed.
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(m_page.get(), &change);
    click("handRAD");
    click("addBtn");
    QCOMPARE(child<QLineEdit>("proNameTxt")->text(), QStringLiteral("新建拨号"));
    QVERIFY(!child<QLineEdit>("APNTxt")->isEnabled());
    // No scenario was started, so the lookup ends without filling anything.
    QTRY_VERIFY(!m_page->isLookingUp()); // no card: the lookup says so and changes nothing
    click("staticRAD");
    QVERIFY(child<QRadioButton>("staticRAD")->isChecked());
    child<QLineEdit>("APNTxt")->setText("net.example");
    child<QLineEdit>("userTxt")->setText("u");
    child<QLineEdit>("passTxt")->setText("p w");
    click("saveBtn");
    QCOMPARE(MessageBox::answeredBoxes(), QStringList{});
    // In Chinese the default mark has no space before it.
    QCOMPARE(listed(), (QStringList{"Kelmora(默认)", "新建拨号"}));
    QCOMPARE(child<QComboBox>("proList")->currentText(), QStringLiteral("新建拨号"));
    // After saving, both save and undo stay disabled until the next edit.
    QVERIFY(!child<QPushButton>("saveBtn")->isEnabled());
    QVERIFY(!child<QPushButton>("redoBtn")->isEnabled());
    const ConnectionProfile saved = ProfileStore(file()).profile("新建拨号");
    QCOMPARE(saved.apn, QStringLiteral("net.example"));
    QCOMPARE(saved.password, QStringLiteral("p w"));
    QVERIFY(!saved.autoApn);
    QVERIFY(!saved.isDefault);
    QSettings ini(file(), QSettings::IniFormat);
    // keysAreReadInEitherCase shows other casings of the key are read as well.
    QCOMPARE(ini.value("新建拨号/passWord").toString(), QStringLiteral("p w")); // the key as the design writes it
    QCOMPARE(ini.value("新建拨号/plmn").toString(), QStringLiteral("0000"));
}

void tst_internet::saveRefusals_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("apn");
    QTest::addColumn<QString>("box");
    QTest::newRow("empty name") << ""
                                << ""
                                << "Warning|Enter a profile name.";
    QTest::newRow("existing name while adding") << "Kelmora"
                                                << ""
                                                << "Warning|A profile of that name already exists.";
    QTest::newRow("APN with a quote") << "x"
                                      << "a\"b" << ("Warning|" + langText(Lang::ProfileBadText, 0));
    // The dial refuses these ("The request is not valid"): the page must not take them either.
    QTest::newRow("APN starting with a dot") << "x"
                                             << ".internet" << ("Warning|" + langText(Lang::ProfileBadText, 0));
    QTest::newRow("APN with an empty label") << "x"
                                             << "a..b" << ("Warning|" + langText(Lang::ProfileBadText, 0));
    QTest::newRow("name with a slash") << "a/b"
                                       << "" << ("Warning|" + langText(Lang::ProfileBadText, 0));
}

void tst_internet::saveRefusals()
{
    QFETCH(QString, name);
    QFETCH(QString, apn);
    QFETCH(QString, box);
    // The file's bytes before the attempt, to prove the refused save wrote nothing.
    const QByteArray before = [this] {
        QFile f(file());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    click("handRAD");
    click("addBtn");
    click("staticRAD");
    child<QLineEdit>("proNameTxt")->setText(name);
    child<QLineEdit>("APNTxt")->setText(apn);
    // Answers the warning the save will raise; answeredBoxes records it as "title|text".
    MessageBox::setNextAnswer(QMessageBox::Ok);
    click("saveBtn");
    QCOMPARE(MessageBox::answeredBoxes(), QStringList{box});
    // The refusal leaves the edit open with the fields as typed.
    QVERIFY(child<QPushButton>("saveBtn")->isEnabled()); // still editing, fields kept
    QCOMPARE(child<QLineEdit>("proNameTxt")->text(), name);
    QFile f(file());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
}

void tst_internet::editThenUndoKeepsTheProfile()
{
    click("handRAD");
    click("editBtn");
    child<QLineEdit>("proNameTxt")->setText("Renamed");
    // redoBtn drops the edit; the rename never reaches the list or the file.
    click("redoBtn");
    QCOMPARE(listed(), QStringList{"Kelmora (default)"});
    QCOMPARE(ProfileStore(file()).profile("Kelmora").password, QStringLiteral("480317"));
    // Leaving the page mid-edit: shown again, the list is read from the file, still whole.
    click("editBtn");
    child<QLineEdit>("proNameTxt")->setText("Renamed");
    // Reloading, as when the page is shown again, ends an edit in progress.
    m_page->load(m_settings);
    QCOMPARE(listed(), QStringList{"Kelmora (default)"});
    QVERIFY(!child<QPushButton>("saveBtn")->isEnabled()); // the edit ended with the page
    QVERIFY(child<QLineEdit>("proNameTxt")->isHidden());
}

void tst_internet::editRenamesOnlyWhenSaved()
{
    click("handRAD");
    choose("Kelmora (default)");
    // The name field starts with the plain name, without the default mark.
    click("editBtn");
    QCOMPARE(child<QLineEdit>("proNameTxt")->text(), QStringLiteral("Kelmora"));
    child<QLineEdit>("proNameTxt")->setText("Home");
    child<QLineEdit>("userTxt")->setText("new user");
    click("saveBtn");
    // The edited profile was the default one and stays so under its new name.
    QCOMPARE(listed(), QStringList{"Home (default)"});
    QCOMPARE(ProfileStore(file()).profile("Home").user, QStringLiteral("new user"));
    // The profile is moved, not copied: the old group is gone.
    QVERIFY(!ProfileStore(file()).contains("Kelmora"));
}

void tst_internet::editKeepsTheAuthenticationType()
{
    // The stored authType changes after the page loaded; saving an edit that touches only the user
    // still leaves "1".
    QSettings(file(), QSettings::IniFormat).setValue("Kelmora/authType", "1");
    click("handRAD");
    click("editBtn");
    child<QLineEdit>("userTxt")->setText("u2");
    click("saveBtn");
    QCOMPARE(ProfileStore(file()).profile("Kelmora").authType, 1);
    QCOMPARE(ProfileStore(file()).profile("Kelmora").user, QStringLiteral("u2"));
}

void tst_internet::editSameNameOverwrites()
{
    {
        QSettings ini(file(), QSettings::IniFormat);
        ini.setValue("Other/user", "o");
    }
    m_page->fillProfileList();
    click("handRAD");
    choose("Kelmora (default)");
    click("editBtn");
    // Renaming onto an existing profile while editing replaces it without a warning, unlike the
    // same name while adding in saveRefusals.
    child<QLineEdit>("proNameTxt")->setText("Other");
    child<QLineEdit>("userTxt")->setText("merged");
    click("saveBtn");
    QCOMPARE(MessageBox::answeredBoxes(), QStringList{});
    // The merged profile keeps the default mark of the one edited.
    QCOMPARE(listed(), QStringList{"Other (default)"});
    QCOMPARE(ProfileStore(file()).profile("Other").user, QStringLiteral("merged"));
}

void tst_internet::deleteAndDefaultWithTwoDefaults()
{
    {
        QSettings ini(file(), QSettings::IniFormat);
        ini.setValue("Second/ProfileName", "Second");
        // Two profiles marked default at once, one with the key written "Default"; the list marks
        // both.
        ini.setValue("Second/Default", "1"); // edited by hand, in another case
        ini.setValue("Third/default", "0");
    }
    m_page->fillProfileList();
    QCOMPARE(listed(), (QStringList{"Kelmora (default)", "Second (default)", "Third"}));
    click("handRAD");
    choose("Second (default)");
    click("defaultBtn");
    // Making Second the default clears the mark from every other profile.
    QCOMPARE(listed(), (QStringList{"Kelmora", "Second (default)", "Third"}));
    choose("Second (default)");
    // Deleting asks no question: no box gets answered.
    click("deleteBtn");
    QCOMPARE(listed(), (QStringList{"Kelmora", "Third"}));
    QCOMPARE(MessageBox::answeredBoxes(), QStringList{});
}

// "default connect" on a profile just added: the list marks it and the fields are its own.
void tst_internet::defaultConnectShowsTheChosenProfile()
{
    click("handRAD");
    click("addBtn");
    QTRY_VERIFY(!m_page->isLookingUp());
    click("staticRAD");
    child<QLineEdit>("proNameTxt")->setText("Neu");
    child<QLineEdit>("APNTxt")->setText("neu.example");
    child<QLineEdit>("userTxt")->setText("nu");
    child<QLineEdit>("passTxt")->setText("np");
    click("saveBtn");
    // A newly saved profile stays selected in the list.
    QCOMPARE(child<QComboBox>("proList")->currentText(), QStringLiteral("Neu"));
    click("defaultBtn");
    QCOMPARE(listed(), (QStringList{"Kelmora", "Neu (default)"}));
    QCOMPARE(child<QComboBox>("proList")->currentText(), QStringLiteral("Neu (default)"));
    QCOMPARE(child<QLineEdit>("userTxt")->text(), QStringLiteral("nu"));
    QCOMPARE(child<QLineEdit>("passTxt")->text(), QStringLiteral("np"));
    QCOMPARE(child<QLineEdit>("APNTxt")->text(), QStringLiteral("neu.example"));
    QVERIFY(child<QRadioButton>("staticRAD")->isChecked());
    // The dial takes the profile marked default.
    QCOMPARE(ProfileStore(file()).dialProfile().name, QStringLiteral("Neu"));
}

// A profile chosen by hand is saved, is the one a dial takes, and after a restart the page shows that choice
// and that profile; going back to the automatic choice is kept the same way.
void tst_internet::profileChoiceIsKeptAcrossARestart()
{
    {
        QSettings ini(file(), QSettings::IniFormat);
        ini.setValue("Work/ProfileName", "Work");
        ini.setValue("Work/user", "w");
        ini.setValue("Work/autoApn", "0");
        ini.setValue("Work/apn", "work.example");
    }
    // Reloaded so the list includes Work.
    m_page->load(m_settings);
    QVERIFY(!child<QPushButton>("saveBtn")->isEnabled()); // nothing changed yet
    click("handRAD");
    choose("Work");
    // Choosing another profile by hand counts as a change to save.
    QVERIFY(child<QPushButton>("saveBtn")->isEnabled());
    // writeINI is expected once per save.
    QSignalSpy written(m_page.get(), &SettingsPageWidget::writeINI);
    MessageBox::setNextAnswer(QMessageBox::Ok);
    click("saveBtn");
    QCOMPARE(written.size(), 1);
    QCOMPARE(lastAnsweredBox(), QStringLiteral("LinkDesk|Saved"));
    // autoPro 1 records the choice by hand.
    QCOMPARE(m_settings.autoPro, 1);
    QCOMPARE(ProfileStore(file()).dialProfile().name, QStringLiteral("Work"));
    QVERIFY(!child<QPushButton>("saveBtn")->isEnabled());

    m_page = std::make_unique<internet>(nullptr, file()); // the program starts again
    m_page->load(m_settings);
    QVERIFY(child<QRadioButton>("handRAD")->isChecked());
    QCOMPARE(child<QComboBox>("proList")->currentText(), QStringLiteral("Work (default)"));
    QCOMPARE(child<QLineEdit>("userTxt")->text(), QStringLiteral("w"));
    QCOMPARE(child<QLineEdit>("APNTxt")->text(), QStringLiteral("work.example"));

    click("autoProRAD");
    QVERIFY(child<QPushButton>("saveBtn")->isEnabled());
    MessageBox::setNextAnswer(QMessageBox::Ok);
    click("saveBtn");
    // Going back to the automatic choice stores autoPro 0.
    QCOMPARE(m_settings.autoPro, 0);
    m_page = std::make_unique<internet>(nullptr, file());
    m_page->load(m_settings);
    QVERIFY(child<QRadioButton>("autoProRAD")->isChecked());
    // The automatic choice shows the profile a dial takes: the default one, not the first listed.
    QCOMPARE(child<QComboBox>("proList")->currentText(), QStringLiteral("Work (default)"));
    QCOMPARE(child<QLineEdit>("userTxt")->text(), QStringLiteral("w"));
}

void tst_internet::authenticationAndIpType_data()
{
    QTest::addColumn<int>("authIndex");
    QTest::addColumn<int>("ipIndex");
    QTest::addColumn<QString>("authType"); // as Profile.ini holds it
    QTest::addColumn<QString>("ipType");
    // Combo index and stored value differ: index 0 (PAP) is stored as "1", 1 as "2", 2 (PAP or
    // CHAP) as "4", 3 (none) as "0".
    QTest::newRow("PAP, IPv4") << 0 << 0 << "1"
                               << "IP";
    QTest::newRow("CHAP, IPv6") << 1 << 1 << "2"
                                << "IPV6";
    QTest::newRow("PAP or CHAP, both") << 2 << 2 << "4"
                                       << "IPV4V6";
    QTest::newRow("none") << 3 << 0 << "0"
                          << "IP";
}

void tst_internet::authenticationAndIpType()
{
    QFETCH(int, authIndex);
    QFETCH(int, ipIndex);
    QFETCH(QString, authType);
    QFETCH(QString, ipType);
    auto* auth = child<QComboBox>("authTypeCB");
    auto* ip = child<QComboBox>("ipTypeCB");
    QCOMPARE(auth->count(), 4);
    QCOMPARE(ip->count(), 3);
    QCOMPARE(auth->currentText(), QStringLiteral("PAP or CHAP")); // the default profile's "4"
    QCOMPARE(ip->currentText(), QStringLiteral("IPv4"));
    click("handRAD");
    // The combos are disabled until an edit starts, and again once it is saved.
    QVERIFY(!auth->isEnabled());
    click("editBtn");
    QVERIFY(auth->isEnabled() && ip->isEnabled());
    // A dynamic APN brings its own login: the fields are for a fixed APN.
    QVERIFY(!child<QLineEdit>("userTxt")->isEnabled());
    click("staticRAD");
    QVERIFY(child<QLineEdit>("userTxt")->isEnabled());
    child<QLineEdit>("APNTxt")->setText("corp.example");
    // Sets the indexes directly; the save takes whatever the combos show.
    auth->setCurrentIndex(authIndex);
    ip->setCurrentIndex(ipIndex);
    click("saveBtn");
    QSettings ini(file(), QSettings::IniFormat);
    QCOMPARE(ini.value("Kelmora/authType").toString(), authType);
    QCOMPARE(ini.value("Kelmora/ipType").toString(), ipType);
    // The dial sees the same values as the file.
    const ConnectionProfile dial = ProfileStore(file()).dialProfile();
    QCOMPARE(QString::number(dial.authType), authType);
    QCOMPARE(dial.pdpType, ipType);
    QVERIFY(!auth->isEnabled());
    QCOMPARE(auth->currentIndex(), authIndex);
    QCOMPARE(ip->currentIndex(), ipIndex);
}

void tst_internet::fileStaysPrivate()
{
    // Removed so the save creates the file afresh.
    QFile::remove(file());
    click("handRAD");
    click("addBtn");
    child<QLineEdit>("proNameTxt")->setText("P");
    child<QLineEdit>("passTxt")->setText("secret");
    click("saveBtn");
    const auto others =
        QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    // The new file gives no read or write to group or others, while the owner can read it.
    QVERIFY(!(QFileInfo(file()).permissions() & others));
    QVERIFY(QFileInfo(file()).permissions() & QFileDevice::ReadOwner);
    // Widened to others' read; the next save must narrow it again.
    QFile::setPermissions(file(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    choose("P");
    click("defaultBtn");
    QVERIFY(!(QFileInfo(file()).permissions() & others));
}

void tst_internet::startWith(const QByteArray& scenario)
{
    QVERIFY(m_card->start(scenario));
}

void tst_internet::lookupOffersAChoiceOfSeveralApns()
{
    // The IMSI leads to network 26201, which lists six APNs.
    startWith("[card]\nimsi = 262011234567890\n[sim]\npin_enabled = 0\n");
    click("handRAD");
    click("addBtn");
    // The lookup runs while the event loop spins; the simulator gets up to 20 s.
    QVERIFY(QTest::qWaitFor([this] { return !m_page->isLookingUp(); }, 20000));
    auto* choice = child<QComboBox>("apnCB");
    QVERIFY(choice->isVisible() || !choice->isHidden());
    QCOMPARE(choice->count(), 6);
    QCOMPARE(child<QLineEdit>("APNTxt")->text(), QStringLiteral("internet.t-d1.de"));
    QVERIFY(child<QLabel>("apnNoteLab")->text().contains("26201"));
    choice->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, so it is emitted by hand, as a user's pick would
    // be.
    emit choice->activated(1);
    QCOMPARE(child<QLineEdit>("APNTxt")->text(), QStringLiteral("internet.t-mobile"));
    // Each pick fills in the login stored with that APN.
    QCOMPARE(child<QLineEdit>("userTxt")->text(), QStringLiteral("t-mobile"));
    // Each APN takes its own login: the first one has a password and no user.
    emit choice->activated(0);
    QCOMPARE(child<QLineEdit>("userTxt")->text(), QString());
    QCOMPARE(child<QLineEdit>("passTxt")->text(), QStringLiteral("t-d1"));
    choice->setCurrentIndex(1);
    emit choice->activated(1);
    child<QLineEdit>("proNameTxt")->setText("Telekom");
    click("saveBtn");
    const ConnectionProfile saved = ProfileStore(file()).profile("Telekom");
    // A profile built from a lookup is saved with autoApn set and the APN the user picked.
    QVERIFY(saved.autoApn);
    QCOMPARE(saved.apn, QStringLiteral("internet.t-mobile"));
}

void tst_internet::lookupSingleApnAndUnknownNetwork_data()
{
    QTest::addColumn<QByteArray>("imsi");
    QTest::addColumn<QString>("apn");
    QTest::addColumn<QString>("note");
    QTest::newRow("one APN") << QByteArray("404451234567890") << "airtelgprs.com"
                             << "40445: Airtel";
    // The IMSI line is left empty, so the network comes from the registered operator section that
    // follows.
    QTest::newRow("no IMSI from the card: the registered network")
        << QByteArray("\n[operator 40445]\nlong = Airtel\nstatus = current\nact = 2") << "airtelgprs.com"
        << "40445: Airtel";
    // An unknown network leaves the APN empty and the note names the code.
    QTest::newRow("network not in the database")
        << QByteArray("699680123456789") << "" << langText(Lang::ApnNotKnown, 0).arg("69968");
}

void tst_internet::lookupSingleApnAndUnknownNetwork()
{
    QFETCH(QByteArray, imsi);
    QFETCH(QString, apn);
    QFETCH(QString, note);
    startWith("[card]\nimsi = " + imsi + "\n");
    click("handRAD");
    click("addBtn");
    QVERIFY(QTest::qWaitFor([this] { return !m_page->isLookingUp(); }, 20000));
    QCOMPARE(child<QLineEdit>("APNTxt")->text(), apn);
    QCOMPARE(child<QLabel>("apnNoteLab")->text(), note);
    // The choice box shows only when there are several APNs.
    QVERIFY(child<QComboBox>("apnCB")->isHidden());
}

// QTEST_MAIN builds a QApplication, as the page's widgets need.
QTEST_MAIN(tst_internet)
#include "tst_internet.moc"
