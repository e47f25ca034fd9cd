#include "CardSimProcess.h"
#include "MessageBox.h"
#include "d_msg.h"
#include "d_phone.h"
#include "devcommand.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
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

private:
    template <typename T> T* child(const char* name)
    {
        T* w = m_phone->findChild<T*>(QLatin1String(name));
        if (!w)
            qFatal("no widget %s", name);
        return w;
    }
    QTableWidget* table() { return child<QTableWidget>("centerWidget"); }
    QTreeWidget* tree() { return child<QTreeWidget>("leftPanel"); }
    void clickRow(int row) { m_phone->on_centerWidget_clicked(table()->model()->index(row, 1)); }
    void clickNode(QTreeWidgetItem* item)
    {
        tree()->setCurrentItem(item);
        m_phone->on_leftPanel_clicked(tree()->currentIndex());
    }
    QTreeWidgetItem* groupNode(int i) { return tree()->topLevelItem(0)->child(i); }
    void typeContact(const QString& name, const QString& number, const QString& group);
    QString lastBox() { return MessageBox::answeredBoxes().value(MessageBox::answeredBoxes().size() - 1); }
    QStringList tableNames();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<d_phone> m_phone;
};

void tst_d_phone::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QDir::setCurrent(m_dir->path());
    MessageBox::answeredBoxes().clear();
    m_phone = std::make_unique<d_phone>(nullptr, m_dir->filePath(QStringLiteral("Derudiz.db3")));
}

void tst_d_phone::cleanup()
{
    m_phone.reset();
    DevReleaseCard();
}

void tst_d_phone::typeContact(const QString& name, const QString& number, const QString& group)
{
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
    QCOMPARE(tree()->topLevelItem(0)->text(0), QStringLiteral("本地(2)"));
    QCOMPARE(groupNode(1)->text(0), QStringLiteral("Work(1)"));
    QVERIFY(child<QPushButton>("addBtn")->isEnabled());
    QVERIFY(child<QPushButton>("saveBtn")->isHidden());
}

void tst_d_phone::addRefusesEmptyFieldsAndDuplicates()
{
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
    typeContact(QStringLiteral("O'Brien"), QStringLiteral("2"), QStringLiteral("未分组"));
    QCOMPARE(lastBox(), QStringLiteral("提示|该记录已存在！"));
    QCOMPARE(m_phone->store().contactCount(), 1);
}

void tst_d_phone::editRenamesTheClickedContact()
{
    QVERIFY(m_phone->store().addContact({0, QStringLiteral("Old name"), QStringLiteral("1"), {}, {}, {}, {}}, {}));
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
    QVERIFY(store.addContact({0, QStringLiteral("A"), QStringLiteral("1"), {}, {}, {}, {}}, 1));
    QVERIFY(store.addContact({0, QStringLiteral("B"), QStringLiteral("2"), {}, {}, {}, {}}, 2));
    clickNode(tree()->topLevelItem(0));
    m_phone->d_allA();

    MessageBox::setNextAnswer(QMessageBox::Ok);
    m_phone->d_copyNext(QStringLiteral("nowhere"));
    QCOMPARE(lastBox(), QStringLiteral("提示|组名不存在"));

    m_phone->d_copyNext(QStringLiteral("G2")); // B is already in G2: still a success
    QCOMPARE(d_msg::last()->findChild<QLabel*>(QStringLiteral("sucDataLab"))->text(), QStringLiteral("2"));
    QCOMPARE(store.memberCounts().value(2), 2);
    QCOMPARE(store.memberCounts().value(1), 1);

    clickNode(tree()->topLevelItem(0));
    clickRow(0);
    clickRow(1);
    m_phone->d_movNext(QStringLiteral("G1"));
    QCOMPARE(d_msg::last()->findChild<QLabel*>(QStringLiteral("sumDataLab"))->text(), QStringLiteral("2"));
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
    child<QLineEdit>("serchBox")->setText(QStringLiteral("139"));
    QTest::mouseClick(child<QPushButton>("serchBtn"), Qt::LeftButton);
    QCOMPARE(tableNames(), QStringList{QStringLiteral("Bob")});
    QCOMPARE(table()->rowCount(), 2);

    // The refresh makes "Local" current and lists the group at the row it was given.
    clickNode(groupNode(1));
    QCOMPARE(tree()->currentIndex().row(), 1);
    m_phone->d_resh();
    QCOMPARE(tree()->currentItem(), tree()->topLevelItem(0));
    QCOMPARE(tableNames(), QStringList{QStringLiteral("Alice")});
    clickNode(groupNode(0));
    QCOMPARE(tableNames(), QStringList{});
    clickNode(tree()->topLevelItem(0));
    QCOMPARE(tableNames(), (QStringList{QStringLiteral("Alice"), QStringLiteral("Bob")}));
}

// The SIM holds entries 1 and 3 (a gap): deleting the second row deletes position 3, not 2.
void tst_d_phone::simNodeReadsDeletesAndCopies()
{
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
    DevReleaseCard();

    QSignalSpy updated(m_phone.get(), &d_phone::simUpdated);
    m_phone->setCardPresent(true);
    QVERIFY(updated.wait(20000));
    QCOMPARE(updated.last().value(0).toBool(), true);
    QTreeWidgetItem* simNode = tree()->topLevelItem(1);
    QVERIFY(simNode);
    QCOMPARE(simNode->text(0), QStringLiteral("SIM(2)"));
    QCOMPARE(m_phone->simBook().nameLength, 14);

    clickNode(simNode);
    QVERIFY(m_phone->showsSim());
    QCOMPARE(tableNames(), (QStringList{QStringLiteral("Service"), QStringLiteral("Third")}));
    clickRow(1);
    MessageBox::setNextAnswer(QMessageBox::Ok);
    QTest::mouseClick(child<QPushButton>("deleteBtn"), Qt::LeftButton);
    QVERIFY(updated.wait(20000));
    QCOMPARE(lastBox(), QStringLiteral("完成|删除成功！"));
    QCOMPARE(m_phone->simBook().entries.size(), 1);
    QCOMPARE(m_phone->simBook().entries[0].position, 1);

    // A local contact onto the SIM: its long name is cut after the warning was answered Yes.
    const QString longName = QStringLiteral("Bartholomew Fitzgerald-Smythe");
    QVERIFY(m_phone->store().addContact({0, longName, QStringLiteral("13900000000"), {}, {}, {}, {}}, {}));
    clickNode(tree()->topLevelItem(0));
    clickRow(0);
    MessageBox::setNextAnswer(QMessageBox::Yes);
    MessageBox::setNextAnswer(QMessageBox::Ok);
    m_phone->d_copyNext(QStringLiteral("SIM"));
    QVERIFY(updated.wait(20000));
    QVERIFY(MessageBox::answeredBoxes().join(QLatin1Char('\n')).contains(QStringLiteral("Bartholomew")));
    QCOMPARE(m_phone->simBook().entries.size(), 2);
    QCOMPARE(m_phone->simBook().entries[1].name, longName.left(14));

    // And back: the SIM entry into a local group as a new contact.
    QVERIFY(m_phone->store().createGroup(QStringLiteral("FromSim")));
    m_phone->d_resh();
    clickNode(tree()->topLevelItem(1));
    clickRow(0);
    m_phone->d_copyNext(QStringLiteral("FromSim"));
    QCOMPARE(m_phone->store().contactByName(QStringLiteral("Service"))->mobile, QStringLiteral("10086"));

    m_phone->setCardPresent(false);
    QCOMPARE(tree()->topLevelItemCount(), 1);
    qunsetenv("CARDSUITE_CONTROL_PORT");
    qunsetenv("CARDSUITE_MODEM_PORT");
}

QTEST_MAIN(tst_d_phone)
#include "tst_d_phone.moc"
