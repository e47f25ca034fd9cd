/*
 * Drives the phone book window d_phone offscreen. Each case gets a fresh window on a new phone
 * book file in its own temporary folder. MessageBox records every box it answered as title and
 * text joined by "|" and takes answers queued with setNextAnswer; lastBox reads the latest. Cases
 * click named child widgets or call the window's slots, then check the tree, the table and the
 * store. SIM cases start a cardsim process, pass its ports through environment variables and wait
 * for simUpdated. Modal dialogs and menus are answered from timers, because their exec blocks the
 * test until they close.
 */
#include "Card.h"
#include "CardSimProcess.h"
#include "MessageBox.h"
#include "d_msg.h"
#include "d_newGroup.h"
#include "d_outimport.h"
#include "d_phone.h"
#include "devcommand.h"

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

// The phone book window offscreen: message boxes answered through MessageBox, the SIM node against cardsim.
class tst_d_phone : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void addWithAndWithoutAGroup();
    void addRefusesEmptyFieldsAndDuplicates();
    void editRenamesTheClickedContact();
    void deleteCountsAndSelectAll();
    void copyAndMoveCounts();
    void searchAndRefresh();
    void simNodeReadsDeletesAndCopies();
    void addUnderTheSimNode_data();
    void addUnderTheSimNode();
    void groupChoiceOffersEveryGroup_data();
    void groupChoiceOffersEveryGroup();
    void listShowsTheStoreAtOnce();
    void aListingShownAgainIsAsNew();
    void deleteAsksFirst_data();
    void deleteAsksFirst();
    void namesInBoxesArePlainText();
    void searchMatchesAnywhere_data();
    void searchMatchesAnywhere();
    void importClosesAndShowsTheResultOnTop();
    void cancelStopsAnImportUnderWay();
    void dialogsAreNotDimmed();
    void toolTipsSayWhatTheButtonsDo();
    void csvExportAddsTheExtension();
    void vcardExport_data();
    void vcardExport();
    void vcardExportOfNothingAsksNoFile();
    void vcardWriteFailureIsSaid();

private:
    // Finds a widget of type T under the window by object name; qFatal stops the run when it is
    // absent, so a renamed widget fails loudly instead of crashing on a null pointer.
    template <typename T> T* child(const char* name)
    {
        T* w = m_phone->findChild<T*>(QLatin1String(name));
        if (!w)
            qFatal("no widget %s", name);
        return w;
    }
    QTableWidget* table() { return child<QTableWidget>("centerWidget"); }
    QTreeWidget* tree() { return child<QTreeWidget>("leftPanel"); }
    // Clicks column 1, the name column tableNames reads; in these cases a click ticks the row, as
    // deleteCountsAndSelectAll's two clicks followed by a delete of 2 show.
    void clickRow(int row) { m_phone->on_centerWidget_clicked(table()->model()->index(row, 1)); }
    void clickNode(QTreeWidgetItem* item)
    {
        // The slot is given the tree's current index, so the item is made current first.
        tree()->setCurrentItem(item);
        m_phone->on_leftPanel_clicked(tree()->currentIndex());
    }
    // Children of the first top-level node (the local phone book) are the groups, in list order.
    QTreeWidgetItem* groupNode(int i) { return tree()->topLevelItem(0)->child(i); }
    void typeContact(const QString& name, const QString& number, const QString& group);
    // value() returns an empty string when no box has been answered yet.
    QString lastBox() { return MessageBox::answeredBoxes().value(MessageBox::answeredBoxes().size() - 1); }
    // Reads only shownRows() rows, which leaves out the blank last row the table keeps.
    QStringList tableNames();
    // Opens the vCard button's menu and clicks `entry`; the save dialog that follows is given `typed`.
    void exportVCard(const char* entry, const QString& typed);
    // cardsim with `scenario`, the window told a card is there; false when the SIM was not read.
    bool startSim(CardSimProcess& sim, const QByteArray& scenario);
    QSignalSpy* simSpy() { return m_simSpy.get(); }
    // Text of a count label in the last result dialog, empty when no result dialog exists.
    QString resultCount(const char* label)
    {
        return d_msg::last() ? d_msg::last()->findChild<QLabel*>(QLatin1String(label))->text() : QString();
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<d_phone> m_phone;
    std::unique_ptr<QSignalSpy> m_simSpy;
    QStringList m_asked; // title and filter of the last save question
};

void tst_d_phone::init()
{
    // The temporary folder becomes the current directory, so anything written by relative path
    // lands there and goes with it.
    m_dir = std::make_unique<QTemporaryDir>();
    QDir::setCurrent(m_dir->path());
    MessageBox::answeredBoxes().clear();
    m_phone = std::make_unique<d_phone>(nullptr, m_dir->filePath(QStringLiteral("Derudiz.db3")));
}

void tst_d_phone::cleanup()
{
    // The card is taken away while the window still exists. The spy goes before the window it
    // watches, and the Card singleton is released so the next case opens its card anew, with
    // whatever ports are set then.
    if (m_phone && m_phone->isSimShown())
        m_phone->setCardPresent(false);
    m_simSpy.reset();
    m_phone.reset();
    Card::instance().release();
    qunsetenv("CARDSUITE_CONTROL_PORT");
    qunsetenv("CARDSUITE_MODEM_PORT");
}

// Writes the scenario to card.scn in the case's folder and starts cardsim on it; false if either
// step fails.
bool tst_d_phone::startSim(CardSimProcess& sim, const QByteArray& scenario)
{
    const QString path = m_dir->filePath(QStringLiteral("card.scn"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(scenario) != scenario.size())
        return false;
    file.close();
    QString error;
    if (!sim.start(path, {}, &error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    // The ports go into the environment and the Card singleton is released, so the card opened
    // next uses this simulator.
    qputenv("CARDSUITE_CONTROL_PORT", sim.controlPort().toLocal8Bit());
    qputenv("CARDSUITE_MODEM_PORT", sim.modemPort().toLocal8Bit());
    Card::instance().release();
    // The spy exists before setCardPresent, so the first simUpdated is not missed; its first
    // argument says whether the SIM was read.
    m_simSpy = std::make_unique<QSignalSpy>(m_phone.get(), &d_phone::simUpdated);
    m_phone->setCardPresent(true);
    return m_simSpy->wait(20000) && m_simSpy->last().value(0).toBool();
}

void tst_d_phone::typeContact(const QString& name, const QString& number, const QString& group)
{
    // Opens the add panel, fills name and number and picks the group by its text. findText gives
    // -1 for an unknown name, which leaves no group chosen. One Ok is queued for the box the save
    // brings.
    QTest::mouseClick(child<QPushButton>("addBtn"), Qt::LeftButton);
    child<QLineEdit>("nameTxt")->setText(name);
    child<QLineEdit>("numberTxt")->setText(number);
    auto* groups = child<QComboBox>("group");
    groups->setCurrentIndex(groups->findText(group));
    MessageBox::setNextAnswer(QMessageBox::Ok);
    QTest::mouseClick(child<QPushButton>("saveBtn"), Qt::LeftButton);
}

QStringList tst_d_phone::tableNames()
{
    QStringList names;
    for (int row = 0; row < m_phone->shownRows(); ++row)
        names.append(table()->item(row, 1)->text());
    return names;
}

// Group ids no longer run 1, 2, 3 in list order once a group was deleted: the new contact still lands in
// the group whose name was chosen.
void tst_d_phone::addWithAndWithoutAGroup()
{
    // Old, Family and Work are created in that order and Old is deleted, so Work is second in the
    // list but was created third; a lookup by list position would pick the wrong group.
    PhoneBookStore& store = m_phone->store();
    for (const char* g : {"Old", "Family", "Work"})
        QVERIFY(store.createGroup(QLatin1String(g)));
    QVERIFY(store.deleteGroup(QStringLiteral("Old")));
    m_phone->d_resh();

    typeContact(QStringLiteral("Ann"), QStringLiteral("138"), QStringLiteral("Work"));
    QCOMPARE(lastBox(), QStringLiteral("恭喜|新建成功！"));
    const qint64 ann = store.contactByName(QStringLiteral("Ann"))->id;
    QCOMPARE(store.groupNamesOfContact(ann), QStringList{QStringLiteral("Work")});

    typeContact(QStringLiteral("Bob"), QStringLiteral("139"), QStringLiteral("未分组"));
    QCOMPARE(lastBox(), QStringLiteral("恭喜|新建成功！"));
    QVERIFY(store.groupIdsOfContact(store.contactByName(QStringLiteral("Bob"))->id).isEmpty());
    // Each node shows its count in brackets: two local contacts, one of them in Work.
    QCOMPARE(tree()->topLevelItem(0)->text(0), QStringLiteral("本地(2)"));
    QCOMPARE(groupNode(1)->text(0), QStringLiteral("Work(1)"));
    // After a successful save the panel is back to browsing: add can be used again and save is
    // hidden.
    QVERIFY(child<QPushButton>("addBtn")->isEnabled());
    QVERIFY(child<QPushButton>("saveBtn")->isHidden());
}

void tst_d_phone::addRefusesEmptyFieldsAndDuplicates()
{
    // An empty name is checked first, then an empty number; either warning keeps the panel in
    // editing.
    typeContact(QString(), QStringLiteral("1"), QStringLiteral("未分组"));
    QCOMPARE(lastBox(), QStringLiteral("警告|姓名为空！"));
    QVERIFY(!child<QPushButton>("saveBtn")->isHidden()); // still editing
    child<QLineEdit>("nameTxt")->setText(QStringLiteral("O'Brien"));
    child<QLineEdit>("numberTxt")->clear();
    MessageBox::setNextAnswer(QMessageBox::Ok);
    QTest::mouseClick(child<QPushButton>("saveBtn"), Qt::LeftButton);
    QCOMPARE(lastBox(), QStringLiteral("警告|移动电话为空！"));
    QTest::mouseClick(child<QPushButton>("cancelBtn"), Qt::LeftButton);

    typeContact(QStringLiteral("O'Brien"), QStringLiteral("1"), QStringLiteral("未分组"));
    QCOMPARE(lastBox(), QStringLiteral("恭喜|新建成功！"));
    // Same name with another number: contacts are told apart by name, so the second one is refused
    // and the store keeps one.
    typeContact(QStringLiteral("O'Brien"), QStringLiteral("2"), QStringLiteral("未分组"));
    QCOMPARE(lastBox(), QStringLiteral("提示|该记录已存在！"));
    QCOMPARE(m_phone->store().contactCount(), 1);
}

void tst_d_phone::editRenamesTheClickedContact()
{
    QVERIFY(m_phone->store().addContact({0, QStringLiteral("Old name"), QStringLiteral("1"), {}, {}, {}, {}}, {}));
    // A double-click on the local node lists every contact, which gives row 0 something to click.
    m_phone->on_leftPanel_itemDoubleClicked(tree()->topLevelItem(0), 0); // lists every contact
    clickRow(0);
    QCOMPARE(child<QLineEdit>("nameTxt")->text(), QStringLiteral("Old name"));
    QVERIFY(child<QPushButton>("editBtn")->isEnabled());
    QTest::mouseClick(child<QPushButton>("editBtn"), Qt::LeftButton);
    child<QLineEdit>("nameTxt")->setText(QStringLiteral("New name"));
    MessageBox::setNextAnswer(QMessageBox::Ok);
    QTest::mouseClick(child<QPushButton>("saveBtn"), Qt::LeftButton);
    QCOMPARE(lastBox(), QStringLiteral("恭喜|修改成功！"));
    QVERIFY(m_phone->store().nameExists(QStringLiteral("New name")));
    QVERIFY(!m_phone->store().nameExists(QStringLiteral("Old name")));
}

void tst_d_phone::deleteCountsAndSelectAll()
{
    for (const char* n : {"A", "B", "C"})
        QVERIFY(m_phone->store().addContact({0, QLatin1String(n), QStringLiteral("1"), {}, {}, {}, {}}, {}));
    clickNode(tree()->topLevelItem(0));
    QCOMPARE(table()->rowCount(), 4); // and the empty last row
    // d_allA flips the ticks: the first call ticks the three contacts, the second clears them. The
    // blank row has no item in column 0 to tick.
    m_phone->d_allA();
    for (int row = 0; row < 3; ++row)
        QCOMPARE(table()->item(row, 0)->checkState(), Qt::Checked);
    QCOMPARE(table()->item(3, 0), nullptr);
    m_phone->d_allA();
    QCOMPARE(table()->item(0, 0)->checkState(), Qt::Unchecked);
    // A right-click on the empty last row changes nothing.
    m_phone->on_centerWidget_customContextMenuRequested(table()->visualRect(table()->model()->index(3, 1)).center());
    QCOMPARE(table()->item(0, 0)->checkState(), Qt::Unchecked);

    clickRow(0);
    clickRow(2);
    // Yes answers the question. The result dialog then shows total, success and failure counts of
    // 2, 2 and 0, and B, the unticked row, remains.
    MessageBox::setNextAnswer(QMessageBox::Yes);
    QTest::mouseClick(child<QPushButton>("deleteBtn"), Qt::LeftButton);
    QVERIFY(d_msg::last());
    QCOMPARE(d_msg::last()->findChild<QLabel*>(QStringLiteral("sumDataLab"))->text(), QStringLiteral("2"));
    QCOMPARE(d_msg::last()->findChild<QLabel*>(QStringLiteral("sucDataLab"))->text(), QStringLiteral("2"));
    QCOMPARE(d_msg::last()->findChild<QLabel*>(QStringLiteral("failDataLab"))->text(), QStringLiteral("0"));
    QCOMPARE(m_phone->store().contactCount(), 1);
    QVERIFY(m_phone->store().nameExists(QStringLiteral("B")));
}

void tst_d_phone::copyAndMoveCounts()
{
    PhoneBookStore& store = m_phone->store();
    QVERIFY(store.createGroup(QStringLiteral("G1")));
    QVERIFY(store.createGroup(QStringLiteral("G2")));
    // In a new store G1 and G2 get ids 1 and 2, as the memberCounts checks below confirm.
    QVERIFY(store.addContact({0, QStringLiteral("A"), QStringLiteral("1"), {}, {}, {}, {}}, 1));
    QVERIFY(store.addContact({0, QStringLiteral("B"), QStringLiteral("2"), {}, {}, {}, {}}, 2));
    clickNode(tree()->topLevelItem(0));
    m_phone->d_allA();

    // A group name that does not exist brings a box and copies nothing.
    MessageBox::setNextAnswer(QMessageBox::Ok);
    m_phone->d_copyNext(QStringLiteral("nowhere"));
    QCOMPARE(lastBox(), QStringLiteral("提示|组名不存在"));

    m_phone->d_copyNext(QStringLiteral("G2")); // B is already in G2: still a success
    QCOMPARE(d_msg::last()->findChild<QLabel*>(QStringLiteral("sucDataLab"))->text(), QStringLiteral("2"));
    // A copy leaves the contacts where they were: G2 now has both, and G1 still has A.
    QCOMPARE(store.memberCounts().value(2), 2);
    QCOMPARE(store.memberCounts().value(1), 1);

    // Clicking the node lists the contacts again with no ticks, so the two rows are ticked once
    // more before the move.
    clickNode(tree()->topLevelItem(0));
    clickRow(0);
    clickRow(1);
    m_phone->d_movNext(QStringLiteral("G1"));
    QCOMPARE(d_msg::last()->findChild<QLabel*>(QStringLiteral("sumDataLab"))->text(), QStringLiteral("2"));
    // Moving takes the contacts out of every other group: only group 1 remains, holding both.
    QCOMPARE(store.memberCounts(), (QHash<qint64, int>{{1, 2}}));
}

void tst_d_phone::searchAndRefresh()
{
    PhoneBookStore& store = m_phone->store();
    QVERIFY(store.createGroup(QStringLiteral("G1")));
    QVERIFY(store.createGroup(QStringLiteral("G2")));
    QVERIFY(store.addContact({0, QStringLiteral("Alice"), QStringLiteral("1380"), {}, {}, {}, {}}, 2));
    QVERIFY(store.addContact({0, QStringLiteral("Bob"), QStringLiteral("1390"), {}, {}, {}, {}}, {}));
    m_phone->d_resh();
    // "139" matches only Bob's number; the table has that one row plus the blank row.
    child<QLineEdit>("serchBox")->setText(QStringLiteral("139"));
    QTest::mouseClick(child<QPushButton>("serchBtn"), Qt::LeftButton);
    QCOMPARE(tableNames(), QStringList{QStringLiteral("Bob")});
    QCOMPARE(table()->rowCount(), 2);

    // The refresh keeps the node that was shown, and lists it.
    clickNode(groupNode(1));
    // Row 1 under the local node is G2, which holds Alice.
    QCOMPARE(tree()->currentIndex().row(), 1);
    m_phone->d_resh();
    QCOMPARE(tree()->currentItem(), groupNode(1));
    QCOMPARE(tableNames(), QStringList{QStringLiteral("Alice")});
    // G1 has no members, so nothing is listed.
    clickNode(groupNode(0));
    QCOMPARE(tableNames(), QStringList{});
    clickNode(tree()->topLevelItem(0));
    QCOMPARE(tableNames(), (QStringList{QStringLiteral("Alice"), QStringLiteral("Bob")}));
}

// The SIM holds entries 1 and 3 (a gap): deleting the second row deletes position 3, not 2.
void tst_d_phone::simNodeReadsDeletesAndCopies()
{
    // The scenario leaves the SIM unlocked and fills positions 1 and 3, leaving 2 empty.
    const QString scenario = m_dir->filePath(QStringLiteral("card.scn"));
    QFile file(scenario);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[sim]\npin_enabled = 0\n[contact 1]\nnumber = 10086\nname = Service\n"
               "[contact 3]\nnumber = 13800000003\nname = Third\n");
    file.close();
    CardSimProcess sim;
    QString error;
    QVERIFY2(sim.start(scenario, {}, &error), qPrintable(error));
    qputenv("CARDSUITE_CONTROL_PORT", sim.controlPort().toLocal8Bit());
    qputenv("CARDSUITE_MODEM_PORT", sim.modemPort().toLocal8Bit());
    // Released so the card opened next uses the ports just set.
    Card::instance().release();

    QSignalSpy updated(m_phone.get(), &d_phone::simUpdated);
    m_phone->setCardPresent(true);
    QVERIFY(updated.wait(20000));
    QCOMPARE(updated.last().value(0).toBool(), true);
    QTreeWidgetItem* simNode = tree()->topLevelItem(1);
    QVERIFY(simNode);
    // The SIM node appears as the second top-level node once the SIM is read, counting its two
    // entries.
    QCOMPARE(simNode->text(0), QStringLiteral("SIM(2)"));
    // The longest name the SIM keeps is read from the card; the scenario does not set it.
    QCOMPARE(m_phone->simBook().nameLength, 14);

    clickNode(simNode);
    QVERIFY(m_phone->showsSim());
    QCOMPARE(tableNames(), (QStringList{QStringLiteral("Service"), QStringLiteral("Third")}));
    clickRow(1);
    // Two answers in order: Yes to the delete question, then Ok to the box that reports the
    // result.
    MessageBox::setNextAnswer(QMessageBox::Yes);
    MessageBox::setNextAnswer(QMessageBox::Ok);
    QTest::mouseClick(child<QPushButton>("deleteBtn"), Qt::LeftButton);
    QVERIFY(updated.wait(20000));
    QCOMPARE(lastBox(), QStringLiteral("完成|删除成功！"));
    QCOMPARE(m_phone->simBook().entries.size(), 1);
    // The entry at position 1 remains, so the second row was position 3.
    QCOMPARE(m_phone->simBook().entries[0].position, 1);

    // A local contact onto the SIM: its long name is cut after the warning was answered Yes.
    const QString longName = QStringLiteral("Bartholomew Fitzgerald-Smythe");
    QVERIFY(m_phone->store().addContact({0, longName, QStringLiteral("13900000000"), {}, {}, {}, {}}, {}));
    clickNode(tree()->topLevelItem(0));
    clickRow(0);
    MessageBox::setNextAnswer(QMessageBox::Yes); // the only box: the counts come in the result dialog
    m_phone->d_copyNext(QStringLiteral("SIM"));
    QVERIFY(updated.wait(20000));
    // The warning about cutting the name names the contact being copied.
    QVERIFY(MessageBox::answeredBoxes().join(QLatin1Char('\n')).contains(QStringLiteral("Bartholomew")));
    QCOMPARE(m_phone->simBook().entries.size(), 2);
    // left(14) of the 29-character name: exactly what the SIM keeps.
    QCOMPARE(m_phone->simBook().entries[1].name, longName.left(14));

    // And back: the SIM entry into a local group as a new contact.
    QVERIFY(m_phone->store().createGroup(QStringLiteral("FromSim")));
    m_phone->d_resh();
    clickNode(tree()->topLevelItem(1));
    clickRow(0);
    // Row 0 of the SIM listing is the position-1 entry; copied into a local group it becomes a
    // contact with that number as mobile.
    m_phone->d_copyNext(QStringLiteral("FromSim"));
    QCOMPARE(m_phone->store().contactByName(QStringLiteral("Service"))->mobile, QStringLiteral("10086"));

    m_phone->setCardPresent(false);
    // Without a card only the local node remains.
    QCOMPARE(tree()->topLevelItemCount(), 1);
    qunsetenv("CARDSUITE_CONTROL_PORT");
    qunsetenv("CARDSUITE_MODEM_PORT");
}

// Under the SIM node a new entry goes onto the SIM (name and number only, the name cut to what the SIM keeps
// when the user agrees), never into the local phone book.
void tst_d_phone::addUnderTheSimNode_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("cutAnswer");   // QMessageBox::StandardButton, NoButton when no box is expected
    QTest::addColumn<QString>("written"); // empty: nothing written, the panel stays open
    QTest::newRow("a name that fits") << QStringLiteral("Dora") << int(QMessageBox::NoButton) << QStringLiteral("Dora");
    // The 22-character name is cut to 14: 11 letters, a space and two more letters.
    QTest::newRow("a long name, cut when agreed")
        << QStringLiteral("Bartholomew Fitzgerald") << int(QMessageBox::Yes) << QStringLiteral("Bartholomew Fi");
    QTest::newRow("a long name, kept back when refused")
        << QStringLiteral("Bartholomew Fitzgerald") << int(QMessageBox::No) << QString();
}

void tst_d_phone::addUnderTheSimNode()
{
    QFETCH(QString, name);
    QFETCH(int, cutAnswer);
    QFETCH(QString, written);
    QVERIFY(m_phone->store().addContact({0, QStringLiteral("Local one"), QStringLiteral("1"), {}, {}, {}, {}}, {}));
    CardSimProcess sim;
    QVERIFY(startSim(sim, "[sim]\npin_enabled = 0\n[contact 1]\nnumber = 10086\nname = Service\n"));
    clickNode(tree()->topLevelItem(1));
    QTest::mouseClick(child<QPushButton>("addBtn"), Qt::LeftButton);
    QVERIFY(!child<QPushButton>("saveBtn")->isHidden());
    // Only name and number can be typed for a SIM entry; the other fields and the group choice are
    // hidden.
    for (const char* extra : {"phoneTxt", "homeTxt", "emailTxt", "group"})
        QVERIFY2(child<QWidget>(extra)->isHidden(), extra); // a SIM entry cannot hold them
    child<QLineEdit>("nameTxt")->setText(name);
    child<QLineEdit>("numberTxt")->setText(QStringLiteral("13900000001"));
    // The boxes come in order: the question about cutting the name, if any, then the success box.
    if (cutAnswer != QMessageBox::NoButton)
        MessageBox::setNextAnswer(QMessageBox::StandardButton(cutAnswer));
    if (!written.isEmpty())
        MessageBox::setNextAnswer(QMessageBox::Ok);
    QTest::mouseClick(child<QPushButton>("saveBtn"), Qt::LeftButton);
    if (written.isEmpty()) {
        // Refused: the warning that was answered mentions the 14-character limit, and nothing
        // reaches the SIM.
        QVERIFY(lastBox().contains(QStringLiteral("14")));
        QVERIFY(!child<QPushButton>("saveBtn")->isHidden()); // still editing
        QCOMPARE(m_phone->simBook().entries.size(), 1);
        return;
    }
    // The write goes to the SIM asynchronously; the listing is read again and simUpdated is
    // emitted once it is done.
    QVERIFY(simSpy()->wait(20000));
    QCOMPARE(lastBox(), QStringLiteral("恭喜|新建成功！"));
    QCOMPARE(m_phone->simBook().entries.size(), 2);
    QCOMPARE(m_phone->simBook().entries[1].name, written);
    QCOMPARE(m_phone->simBook().entries[1].number, QStringLiteral("13900000001"));
    QCOMPARE(m_phone->store().contactCount(), 1); // nothing local
    QVERIFY(m_phone->showsSim());
    QCOMPARE(tableNames(), (QStringList{QStringLiteral("Service"), written}));
    QCOMPARE(table()->rowCount(), 3); // the two entries and the one empty last row
    QCOMPARE(tree()->topLevelItem(0)->text(0), QStringLiteral("本地(1)"));
    QCOMPARE(tree()->topLevelItem(1)->text(0), QStringLiteral("SIM(2)"));
    QVERIFY(child<QPushButton>("saveBtn")->isHidden());
}

// The group list of a clicked contact holds every group and "no group", with its own chosen; another choice
// saved moves it.
void tst_d_phone::groupChoiceOffersEveryGroup_data()
{
    QTest::addColumn<QString>("from"); // empty: in no group
    QTest::addColumn<QString>("to");
    QTest::addColumn<QStringList>("groupsAfter");
    QTest::newRow("no group into G2") << QString() << QStringLiteral("G2") << QStringList{"G2"};
    QTest::newRow("G1 into G2") << QStringLiteral("G1") << QStringLiteral("G2") << QStringList{"G2"};
    QTest::newRow("G1 out of every group") << QStringLiteral("G1") << QStringLiteral("未分组") << QStringList{};
    QTest::newRow("G1 left as it was") << QStringLiteral("G1") << QStringLiteral("G1") << QStringList{"G1"};
}

void tst_d_phone::groupChoiceOffersEveryGroup()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QStringList, groupsAfter);
    PhoneBookStore& store = m_phone->store();
    QVERIFY(store.createGroup(QStringLiteral("G1")));
    QVERIFY(store.createGroup(QStringLiteral("G2")));
    qint64 id = 0;
    // groupIdByName returns an optional; no group is passed as nullopt.
    const auto group = from.isEmpty() ? std::nullopt : store.groupIdByName(from);
    QVERIFY(store.addContact({0, QStringLiteral("Ann"), QStringLiteral("1"), {}, {}, {}, {}}, group, &id));
    m_phone->d_resh();
    clickNode(tree()->topLevelItem(0));
    clickRow(0);
    auto* choice = child<QComboBox>("group");
    QStringList offered;
    for (int i = 0; i < choice->count(); ++i)
        offered.append(choice->itemText(i));
    // Every group in list order, then "no group" last; the contact's own choice is preselected.
    QCOMPARE(offered, (QStringList{"G1", "G2", "未分组"}));
    QCOMPARE(choice->currentText(), from.isEmpty() ? QStringLiteral("未分组") : from);

    QTest::mouseClick(child<QPushButton>("editBtn"), Qt::LeftButton);
    QVERIFY(choice->isEnabled());
    choice->setCurrentIndex(choice->findText(to));
    MessageBox::setNextAnswer(QMessageBox::Ok);
    QTest::mouseClick(child<QPushButton>("saveBtn"), Qt::LeftButton);
    QCOMPARE(lastBox(), QStringLiteral("恭喜|修改成功！"));
    // The saved choice moves the contact into exactly that group, or into none.
    QCOMPARE(store.groupNamesOfContact(id), groupsAfter);
}

// The table lists the store's contacts when the window opens, after an add and after a new group, without
// another click on "Local".
void tst_d_phone::listShowsTheStoreAtOnce()
{
    const QString db = m_dir->filePath(QStringLiteral("Derudiz.db3"));
    // Written straight to the store, bypassing the window; the new window below opens on the same
    // file.
    m_phone->store().createGroup(QStringLiteral("Family"));
    m_phone->store().addContact({0, QStringLiteral("Grouped"), QStringLiteral("1"), {}, {}, {}, {}}, 1);
    m_phone->store().addContact({0, QStringLiteral("Alone"), QStringLiteral("2"), {}, {}, {}, {}}, {});
    m_phone = std::make_unique<d_phone>(nullptr, db); // the window opening on that phone book
    // The new window starts on the local node with every contact already listed.
    QCOMPARE(tree()->currentItem(), tree()->topLevelItem(0));
    QCOMPARE(tableNames(), (QStringList{"Grouped", "Alone"}));

    typeContact(QStringLiteral("New"), QStringLiteral("3"), QStringLiteral("未分组"));
    QCOMPARE(tableNames(), (QStringList{"Grouped", "Alone", "New"}));

    // A zero-delay timer fires inside the modal loop d_newG starts, types the group name and
    // presses the dialog's add button.
    QTimer::singleShot(0, this, [] {
        auto* dialog = qobject_cast<d_newGroup*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        dialog->findChild<QLineEdit*>(QStringLiteral("groupName"))->setText(QStringLiteral("Work"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("addBtn")), Qt::LeftButton);
    });
    m_phone->d_newG();
    // The new group has its own node, and the listing is unchanged.
    QCOMPARE(tree()->topLevelItem(0)->childCount(), 2);
    QCOMPARE(tableNames(), (QStringList{"Grouped", "Alone", "New"}));
}

// The table's rows keep their items from one listing to the next: whatever the last listing left (a tick, a
// longer list, a selection), the next one reads exactly as in a window opened on it.
void tst_d_phone::aListingShownAgainIsAsNew()
{
    const QString db = m_dir->filePath(QStringLiteral("Derudiz.db3"));
    PhoneBookStore& store = m_phone->store();
    QVERIFY(store.createGroup(QStringLiteral("Family")));
    QVERIFY(store.addContact({0, QStringLiteral("Ann"), QStringLiteral("+44 7700 900123"), {}, {}, {}, {}}, 1));
    QVERIFY(store.addContact({0, QStringLiteral("Bo"), QStringLiteral("2"), {}, {}, {}, {}}, {}));
    QVERIFY(store.addContact({0, QStringLiteral("张三"), QStringLiteral("3"), {}, {}, {}, {}}, {}));
    // Builds a second window on the same file and compares the two tables cell by cell: whether an
    // item exists, its flags and five data roles. It also checks that nothing stays selected. The
    // step text names which listing went wrong.
    const auto sameAsNew = [&](const char* step) {
        const d_phone fresh(nullptr, db);
        auto* expected = fresh.findChild<QTableWidget*>(QStringLiteral("centerWidget"));
        QCOMPARE(table()->rowCount(), expected->rowCount());
        QVERIFY(table()->selectionModel()->selectedIndexes().isEmpty());
        for (int row = 0; row < expected->rowCount(); ++row) {
            for (int column = 0; column < expected->columnCount(); ++column) {
                const QTableWidgetItem* want = expected->item(row, column);
                const QTableWidgetItem* got = table()->item(row, column);
                QVERIFY2(!want == !got, step);
                if (!want)
                    continue;
                QVERIFY2(got->flags() == want->flags(), step);
                for (const int role : {int(Qt::DisplayRole), int(Qt::CheckStateRole), int(Qt::ToolTipRole),
                                       Qt::UserRole + 1, Qt::UserRole + 2})
                    QVERIFY2(got->data(role) == want->data(role), step);
            }
        }
    };
    m_phone->d_resh();
    // A tick and a selection in the full list, then a listing that is shorter by two contacts.
    table()->item(1, 0)->setCheckState(Qt::Checked);
    table()->selectRow(2);
    clickNode(groupNode(0)); // one member: the longer list's rows go, the blank row is blank again
    QCOMPARE(tableNames(), QStringList{QStringLiteral("Ann")});
    QCOMPARE(table()->rowCount(), 2);
    // Row 1 is the blank row again, with no items in its three columns.
    for (int column = 0; column < 3; ++column)
        QVERIFY(!table()->item(1, column));
    clickNode(tree()->topLevelItem(0));
    sameAsNew("the whole list again, after a tick and a shorter list");
    table()->item(0, 0)->setCheckState(Qt::Checked);
    m_phone->d_resh();
    sameAsNew("a refresh after a tick");
}

// Nothing is deleted before the user said Yes to a question that counts and names the ticked contacts.
void tst_d_phone::deleteAsksFirst_data()
{
    QTest::addColumn<int>("ticked");
    QTest::addColumn<int>("answer"); // QMessageBox::StandardButton
    QTest::addColumn<int>("left");
    QTest::addColumn<QString>("listed"); // the end of the question
    QTest::newRow("two, refused") << 2 << int(QMessageBox::No) << 12 << QStringLiteral("\nC0\nC1");
    QTest::newRow("two, agreed") << 2 << int(QMessageBox::Yes) << 10 << QStringLiteral("\nC0\nC1");
    // Twelve ticked: the question names the first ten, C0 to C9, and counts the other 12 - 10 = 2.
    QTest::newRow("twelve: ten named, two counted")
        << 12 << int(QMessageBox::Yes) << 0 << QStringLiteral("\nC8\nC9\n……以及另外 2 个");
}

void tst_d_phone::deleteAsksFirst()
{
    QFETCH(int, ticked);
    QFETCH(int, answer);
    QFETCH(int, left);
    QFETCH(QString, listed);
    for (int i = 0; i < 12; ++i)
        QVERIFY(
            m_phone->store().addContact({0, QStringLiteral("C%1").arg(i), QStringLiteral("1"), {}, {}, {}, {}}, {}));
    clickNode(tree()->topLevelItem(0));
    for (int row = 0; row < ticked; ++row)
        clickRow(row);
    MessageBox::setNextAnswer(QMessageBox::StandardButton(answer));
    QTest::mouseClick(child<QPushButton>("deleteBtn"), Qt::LeftButton);
    // The first box recorded is the delete question, whatever the answer was.
    const QString question = MessageBox::answeredBoxes().value(0);
    QVERIFY2(question.startsWith(QStringLiteral("警告|要从电话簿中永久删除 %1 个联系人吗？").arg(ticked)),
             qPrintable(question));
    QVERIFY2(question.endsWith(listed), qPrintable(question));
    QCOMPARE(m_phone->store().contactCount(), left);
}

// A name that looks like markup is shown as the characters it is.
void tst_d_phone::namesInBoxesArePlainText()
{
    const QString name = QStringLiteral("<b>Bold</b><img src=x>");
    QVERIFY(m_phone->store().addContact({0, name, QStringLiteral("1"), {}, {}, {}, {}}, {}));
    clickNode(tree()->topLevelItem(0));
    clickRow(0);
    bool seen = false;
    // No answer is queued, so the question opens as a real modal box; the timer inspects it and
    // presses No.
    QTimer::singleShot(0, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QVERIFY(box->text().endsWith(name));
        seen = true;
        box->button(QMessageBox::No)->click();
    });
    QTest::mouseClick(child<QPushButton>("deleteBtn"), Qt::LeftButton);
    QVERIFY(seen);
    QCOMPARE(m_phone->store().contactCount(), 1);
}

void tst_d_phone::searchMatchesAnywhere_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("a word inside the name") << QStringLiteral("Mary") << QStringList{"Mary Lee", "Lee Mary"};
    // Case and spaces are ignored and the letters are compared in order, so "Mary Lee" does not
    // match.
    QTest::newRow("letter case and spaces") << QStringLiteral("leemary") << QStringList{"Lee Mary"};
    QTest::newRow("digits inside an international number") << QStringLiteral("4477") << QStringList{"Mary Lee"};
    QTest::newRow("written with spaces") << QStringLiteral("7700 900") << QStringList{"Mary Lee", "Lee Mary"};
    // A number written nationally finds the stored international form, and the next row checks the
    // reverse.
    QTest::newRow("national form finds the international one")
        << QStringLiteral("07700 900123") << QStringList{"Mary Lee"};
    QTest::newRow("international form finds the national one")
        << QStringLiteral("+44 7700 900456") << QStringList{"Lee Mary"};
}

void tst_d_phone::searchMatchesAnywhere()
{
    QFETCH(QString, text);
    QFETCH(QStringList, names);
    QVERIFY(m_phone->store().addContact(
        {0, QStringLiteral("Mary Lee"), QStringLiteral("+447700900123"), {}, {}, {}, {}}, {}));
    QVERIFY(m_phone->store().addContact({0, QStringLiteral("Lee Mary"), QStringLiteral("07700 900456"), {}, {}, {}, {}},
                                        {}));
    QVERIFY(m_phone->store().addContact({0, QStringLiteral("Bob"), QStringLiteral("13912345678"), {}, {}, {}, {}}, {}));
    child<QLineEdit>("serchBox")->setText(text);
    QTest::mouseClick(child<QPushButton>("serchBtn"), Qt::LeftButton);
    QCOMPARE(tableNames(), names);
}

namespace {

// Writes minimal version 3.0 cards numbered from 0. The number pads the index to four digits, so
// card 7 gets +447700900007. A null string comes back when the file cannot be opened.
QString writeVCards(const QString& path, int cards)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    QByteArray bytes;
    for (int i = 0; i < cards; ++i)
        bytes +=
            QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Card %1\r\nTEL;TYPE=CELL:+44770090%2\r\nEND:VCARD\r\n")
                .arg(i)
                .arg(i, 4, 10, QLatin1Char('0'))
                .toUtf8();
    file.write(bytes);
    return path;
}

} // namespace

// After the import the dialog is gone, the new contacts are listed and the counts show on top of the window
// in the ordinary colours (not the window's dark background picture).
void tst_d_phone::importClosesAndShowsTheResultOnTop()
{
    const QString vcf = writeVCards(m_dir->filePath(QStringLiteral("book.vcf")), 3);
    // Shown so the window has geometry for childAt below.
    m_phone->show();
    bool answered = false;
    // Runs inside the import dialog's modal loop: it sets the source file and presses OK.
    QTimer::singleShot(0, this, [&] {
        auto* dialog = qobject_cast<d_outimport*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        dialog->findChild<QLineEdit*>(QStringLiteral("sourceTxt"))->setText(vcf);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("OKBtn")), Qt::LeftButton);
        answered = true;
    });
    QTest::mouseClick(child<QPushButton>("outimportBtn"), Qt::LeftButton);
    QVERIFY(answered);
    // No import dialog is left under the window once the import is done.
    QVERIFY(!m_phone->findChild<d_outimport*>());
    QCOMPARE(tableNames(), (QStringList{"Card 0", "Card 1", "Card 2"}));
    d_msg* result = d_msg::last();
    QVERIFY(result);
    QCOMPARE(resultCount("sucDataLab"), QStringLiteral("3"));
    QVERIFY(result->isVisible());
    QCOMPARE(result->parentWidget(), m_phone.get());
    // The widget at the centre of the result dialog is the dialog or one of its children, so
    // nothing covers it.
    const QWidget* onTop = m_phone->childAt(result->geometry().center());
    QVERIFY(onTop == result || result->isAncestorOf(onTop));
    const QPalette colours = result->palette();
    // No background picture and the application's window colours.
    QVERIFY(colours.window().texture().isNull());
    QCOMPARE(colours.color(QPalette::Window), QApplication::palette().color(QPalette::Window));
    QCOMPARE(colours.color(QPalette::WindowText), QApplication::palette().color(QPalette::WindowText));
    for (QLabel* label : result->findChildren<QLabel*>())
        QCOMPARE(label->textFormat(), Qt::PlainText);
}

// Cancel while the address book is being read: the dialog closes, nothing is inserted.
void tst_d_phone::cancelStopsAnImportUnderWay()
{
    // 200000 cards keep the reading going long enough for the cancel click to land during it.
    const QString vcf = writeVCards(m_dir->filePath(QStringLiteral("big.vcf")), 200000);
    QTimer::singleShot(0, this, [&] {
        auto* dialog = qobject_cast<d_outimport*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        dialog->findChild<QLineEdit*>(QStringLiteral("sourceTxt"))->setText(vcf);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("OKBtn")), Qt::LeftButton);
        // The dialog reports an import under way right after OK, with cancel still enabled, so the
        // import runs while the dialog keeps taking clicks.
        QVERIFY(dialog->isImporting());
        auto* cancel = dialog->findChild<QPushButton*>(QStringLiteral("cancelBtn"));
        QVERIFY(cancel->isEnabled());
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
    QTest::mouseClick(child<QPushButton>("outimportBtn"), Qt::LeftButton);
    QVERIFY(!m_phone->findChild<d_outimport*>());
    QCOMPARE(m_phone->store().contactCount(), 0);
    // Nothing inserted and nothing listed.
    QCOMPARE(m_phone->shownRows(), 0);
}

// The group and import dialogs are drawn in their own opaque colours, not through the grey veil behind them.
void tst_d_phone::dialogsAreNotDimmed()
{
    QColor groupBackground, importBackground;
    QTimer::singleShot(0, this, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        // One pixel 4 px above the bottom edge, halfway across; it must be fully opaque and
        // lighter than 220.
        groupBackground = dialog->grab().toImage().pixelColor(dialog->width() / 2, dialog->height() - 4);
        // This button closes the group dialog without creating a group.
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("pushButton_2")), Qt::LeftButton);
    });
    m_phone->d_newG();
    QTimer::singleShot(0, this, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        importBackground = dialog->grab().toImage().pixelColor(dialog->width() / 2, dialog->height() - 4);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cancelBtn")), Qt::LeftButton);
    });
    QTest::mouseClick(child<QPushButton>("outimportBtn"), Qt::LeftButton);
    for (const QColor& c : {groupBackground, importBackground}) {
        QVERIFY2(c.isValid() && c.alpha() == 255 && c.lightness() > 220, qPrintable(c.name(QColor::HexArgb)));
    }
}

// The two tool buttons are described by what they do here; the reload reads the SIM again too.
void tst_d_phone::toolTipsSayWhatTheButtonsDo()
{
    QCOMPARE(child<QPushButton>("outimportBtn")->toolTip(), langText(Lang::ImportFromAddressBook));
    QCOMPARE(child<QPushButton>("reshBtn")->toolTip(), langText(Lang::ReloadContacts));
    CardSimProcess sim;
    QVERIFY(startSim(sim, "[sim]\npin_enabled = 0\n[contact 1]\nnumber = 10086\nname = Service\n"));
    // The SIM reads counted so far; the reload must add exactly one.
    const int reads = simSpy()->size();
    QTest::mouseClick(child<QPushButton>("reshBtn"), Qt::LeftButton);
    // The reload starts a SIM read straight away; the window reports it busy until simUpdated.
    QVERIFY(m_phone->isSimBusy());
    QVERIFY(simSpy()->wait(20000));
    QCOMPARE(simSpy()->size(), reads + 1);
    QCOMPARE(tree()->topLevelItem(1)->text(0), QStringLiteral("SIM(1)"));
}

// A file name typed without an extension is saved as .csv; cells a spreadsheet would run are neutralised.
void tst_d_phone::csvExportAddsTheExtension()
{
    // A name starting with "=" and a number starting with "+" are both cells a spreadsheet could
    // treat as a formula.
    QVERIFY(m_phone->store().addContact(
        {0, QStringLiteral("=HYPERLINK(1)"), QStringLiteral("+447700900123"), {}, {}, {}, {}}, {}));
    clickNode(tree()->topLevelItem(0));
    clickRow(0);
    const QString typed = m_dir->filePath(QStringLiteral("contacts"));
    QTimer::singleShot(0, this, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        dialog->selectFile(typed);
        // accept() directly, with no Save button press needed.
        static_cast<QDialog*>(dialog)->accept(); // as the Save button does
    });
    MessageBox::setNextAnswer(QMessageBox::Ok);
    QTest::mouseClick(child<QPushButton>("outCSVBtn"), Qt::LeftButton);
    QCOMPARE(lastBox(), QStringLiteral("恭喜|导出成功！"));
    QVERIFY(!QFile::exists(typed));
    QFile file(typed + QStringLiteral(".csv"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll().split('\n').value(1), QByteArray("'=HYPERLINK(1),'+447700900123,,,,"));
}

namespace {

// Runs `act` once the widget `find` looks for is up and shown: a popup opens inside an event loop of its own,
// and a timer fired before it is up would find nothing.
template <typename Find, typename Act> QPointer<QTimer> whenShown(QObject* context, Find find, Act act)
{
    // Checks every 10 ms; once the widget is visible it stops and deletes itself before act, so
    // act runs once. The QPointer becomes null then, which lets the caller delete a timer that
    // never fired.
    auto* poll = new QTimer(context);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, context, [poll, find, act] {
        auto* widget = find();
        if (!widget || !widget->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        act(widget);
    });
    poll->start();
    return poll;
}

} // namespace

void tst_d_phone::exportVCard(const char* entry, const QString& typed)
{
    // The save dialog's question, answered as the user would type it; what it asked is kept.
    m_asked.clear();
    // Takes the place of the file dialog: it records the title and filter, and gives typed only
    // when asked with the window as parent, otherwise an empty name, as a cancel would.
    m_phone->setSaveFileQuestion([this, typed](QWidget* parent, const QString& title, const QString& filter) {
        m_asked = {title, filter};
        return parent == m_phone.get() ? typed : QString();
    });
    bool chosen = false;
    const QPointer<QTimer> menuPoll = whenShown(
        this, [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); },
        [&, entry](QMenu* menu) {
            QAction* action = menu->findChild<QAction*>(QLatin1String(entry));
            if (!action || !action->isEnabled()) {
                menu->close(); // the check below fails
                return;
            }
            // With the keyboard, as the menu's arrows and Return work: a click on a menu offscreen counts or not
            // by where the pointer was when the menu opened.
            for (int i = 0; i <= menu->actions().size() && menu->activeAction() != action; ++i)
                QTest::keyClick(menu, Qt::Key_Down);
            if (menu->activeAction() != action) {
                menu->close();
                return;
            }
            chosen = true;
            QTest::keyClick(menu, Qt::Key_Return);
        });
    QTest::mouseClick(child<QPushButton>("outVCardBtn"), Qt::LeftButton);
    delete menuPoll; // still there only when no menu came up
    QVERIFY(chosen);
}

// The ticked contacts or all of them go out as one vCard file, named as typed with ".vcf" where it lacks an
// extension of vCard; each contact keeps its groups.
void tst_d_phone::vcardExport_data()
{
    // Each row gives the menu entry, the name typed, the file expected and the FN lines expected
    // in it.
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("saved");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("the ticked contact, a name without extension") << "exportTickedVCard"
                                                                  << "contacts"
                                                                  << "contacts.vcf" << QStringList{"FN:张三"};
    QTest::newRow("every contact, an extension in capitals kept")
        << "exportAllVCard"
        << "all.VCF"
        << "all.VCF" << QStringList{"FN:张三", "FN:Lee\\, Mary"};
    QTest::newRow("another extension gets .vcf after it")
        << "exportAllVCard"
        << "book.2026"
        << "book.2026.vcf" << QStringList{"FN:张三", "FN:Lee\\, Mary"};
}

void tst_d_phone::vcardExport()
{
    QFETCH(QString, entry);
    QFETCH(QString, typed);
    QFETCH(QString, saved);
    QFETCH(QStringList, names);
    QVERIFY(m_phone->store().createGroup(QStringLiteral("家人")));
    QVERIFY(m_phone->store().addContact({0, QStringLiteral("张三"), QStringLiteral("13800138000"), {}, {}, {}, {}},
                                        m_phone->store().groupIdByName(QStringLiteral("家人"))));
    QVERIFY(m_phone->store().addContact({0, QStringLiteral("Lee, Mary"), QStringLiteral("555"), {}, {}, {}, {}}, {}));
    m_phone->d_resh();
    clickNode(tree()->topLevelItem(0));
    clickRow(0);
    MessageBox::setNextAnswer(QMessageBox::Ok);
    // Ok is queued for the box that reports the export.
    exportVCard(entry.toLatin1().constData(), m_dir->filePath(typed));
    QCOMPARE(lastBox(),
             QStringLiteral("恭喜|已将 %1 个联系人导出到 %2。").arg(names.size()).arg(m_dir->filePath(saved)));
    QFile file(m_dir->filePath(saved));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QStringList found;
    // The FN lines, read in file order; the comma in the second name is escaped.
    for (const QByteArray& line : bytes.split('\n')) {
        if (line.startsWith("FN:"))
            found.append(QString::fromUtf8(line.trimmed()));
    }
    QCOMPARE(found, names);
    // The save question was asked once, with the vCard title and filter.
    QCOMPARE(m_asked, (QStringList{"导出vCard", "vCard文件(*.vcf)"}));
    QVERIFY(bytes.contains("TEL;TYPE=CELL:13800138000\r\n"));
    // The grouped contact carries its group as CATEGORIES.
    QVERIFY(bytes.contains(QStringLiteral("CATEGORIES:家人\r\n").toUtf8()));
}

// An empty phone book has nothing to export: the user is told so and no file is asked for; with nothing
// ticked, the entry for the ticked contacts cannot be chosen.
void tst_d_phone::vcardExportOfNothingAsksNoFile()
{
    // With nothing ticked, the entry for ticked contacts is disabled before the menu ever opens.
    QVERIFY(!m_phone->findChild<QAction*>(QStringLiteral("exportTickedVCard"))->isEnabled());
    MessageBox::setNextAnswer(QMessageBox::Ok);
    exportVCard("exportAllVCard", QString());
    QCOMPARE(lastBox(), QStringLiteral("提示|没有可导出的联系人。"));
    // m_asked stays empty: the save question never came.
    QVERIFY(m_asked.isEmpty());
}

// A file that cannot be written (a folder has its name) is said in the user's language, with the reason.
void tst_d_phone::vcardWriteFailureIsSaid()
{
    QVERIFY(m_phone->store().addContact({0, QStringLiteral("Bob"), QStringLiteral("1"), {}, {}, {}, {}}, {}));
    m_phone->d_resh();
    const QString taken = m_dir->filePath(QStringLiteral("taken.vcf"));
    // A folder named taken.vcf stands where the export, adding .vcf to "taken", would write.
    QVERIFY(QDir().mkdir(taken));
    MessageBox::setNextAnswer(QMessageBox::Ok);
    exportVCard("exportAllVCard", m_dir->filePath(QStringLiteral("taken")));
    QVERIFY2(lastBox().startsWith(QStringLiteral("提示|无法写入 %1：").arg(taken)), qPrintable(lastBox()));
    // The message is longer than its fixed start, so the reason follows it.
    QVERIFY(lastBox().size() > QStringLiteral("提示|无法写入 %1：").arg(taken).size());
    QVERIFY(QFileInfo(taken).isDir());
}

// QTEST_MAIN, not the GUI-less variant, because the cases create widgets.
QTEST_MAIN(tst_d_phone)
#include "tst_d_phone.moc"
