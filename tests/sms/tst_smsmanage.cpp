#include "../support/FullDisk.h"
#include "AppSettings.h"
#include "Dlg_SendMsg.h"
#include "FakeCard.h"
#include "LangTable.h"
#include "MessageBox.h"
#include "ProxyModel.h"
#include "SeleContect.h"
#include "SmsCodes.h"
#include "SmsReceiver.h"
#include "SmsStore.h"
#include "StandardTableModel.h"
#include "smsManage.h"
#include "treeModel.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

namespace {

SmsRecord message(int state, const QString& number, const QString& text, int box)
{
    return {0, state, number, text, QStringLiteral("2026-12-12 10:00:00"), box, false, -1, SmsDelivery::NotAsked, {}};
}

// Ticks the source row showing `number` in the manager's local model.
void tick(smsManage& window, const QString& number)
{
    StandardTableModel* model = window.localModel();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->text(row, 1) == number)
            model->setData(model->index(row, 0), Qt::Checked, Qt::CheckStateRole);
    }
}

QStringList numbersIn(SmsStore& store, int box)
{
    QStringList numbers;
    for (const SmsRecord& r : store.all()) {
        if (r.box == box)
            numbers.append(r.number);
    }
    return numbers;
}

} // namespace

class tst_smsmanage : public QObject
{
    Q_OBJECT
private slots:
    void sentMessageShowsItsDelivery_data();
    void sentMessageShowsItsDelivery();
    void init();
    void cleanup();
    void actionsFollowTicksAndFolders();
    void deleteAndClearAreWrittenAtOnce();
    void restoreByState_data();
    void restoreByState();
    void searchFindsTextNumberAndName_data();
    void searchFindsTextNumberAndName();
    void nameColumnShowsThePhoneBookName_data();
    void nameColumnShowsThePhoneBookName();
    void moveToOffersEveryFolderTheMessageMayGoTo();
    void csvHasNumberNameTimeAndFolder();
    void csvNeutralisesFormulas_data();
    void csvNeutralisesFormulas();
    void csvOnAFullDiskKeepsTheOldFile();
    void simFoldersShowTheCardWhenTheWindowOpens_data();
    void simFoldersShowTheCardWhenTheWindowOpens();
    void cardMessagesAreTakenInWhateverTheirState();
    void replyAndForwardNeedAShownMessage();
    void markupInMessagesShowsAsWritten();
    void invalidRecipientsAreRefusedByName_data();
    void invalidRecipientsAreRefusedByName();
    void sentDialogCloses();
    void readingMarksReadAndCountsUnread();
    void mailboxIsWrittenOnClose();
    void replyButtonAnswersTheShownMessage();
    void simMessagesMoveOrCopyToLocal_data();
    void simMessagesMoveOrCopyToLocal();
    void localMessagesMoveOrCopyToSim_data();
    void localMessagesMoveOrCopyToSim();
    void counterShowsCharactersAndParts_data();
    void counterShowsCharactersAndParts();
    void recipientsAreCountedAndPicked();
    void sendLandsInTheSendBox_data();
    void sendLandsInTheSendBox();
    void draftIsSavedAndGoneAfterSending();
    void pickerTicksGroupsAndJoinsNumbers();
    void pickerListsEveryContactAndTheSim();
    void pickerOpensOverTheMainWindow();

private:
    QString dbPath() const { return m_dir->filePath(QStringLiteral("Derudiz.db3")); }
    void fill(const QList<SmsRecord>& records);
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<AppSettings> m_settings;
};

void tst_smsmanage::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir::setCurrent(m_dir->path()));
    m_settings = std::make_unique<AppSettings>();
    m_settings->LangID = LangEnglish;
    setAppSettings(m_settings.get());
    MessageBox::answeredBoxes().clear();
    QTest::failOnWarning(QRegularExpression(QStringLiteral("connectSlotsByName")));
}

void tst_smsmanage::cleanup()
{
    setAppSettings(nullptr);
}

void tst_smsmanage::fill(const QList<SmsRecord>& records)
{
    SmsStore store(dbPath());
    QVERIFY(store.open());
    QList<SmsRecord> copy = records;
    QVERIFY(store.add(copy));
}

void tst_smsmanage::actionsFollowTicksAndFolders()
{
    fill({message(2, QStringLiteral("100"), QStringLiteral("a"), SmsBox::Inbox),
          message(4, QStringLiteral("200"), QStringLiteral("draft"), SmsBox::Draft)});
    smsManage window(nullptr, dbPath());
    QCOMPARE(window.filterModel()->rowCount(), 1);
    for (auto a : {smsManage::Reply, smsManage::Forward, smsManage::SaveNumber, smsManage::Delete})
        QVERIFY(!window.action(a)->isEnabled());
    QVERIFY(!window.action(smsManage::Edit)->isEnabled());
    QVERIFY(!window.action(smsManage::Restore)->isEnabled());
    QVERIFY(!window.action(smsManage::Find)->isEnabled());
    QVERIFY(window.action(smsManage::Clear)->isEnabled());
    QVERIFY(window.action(smsManage::New)->isEnabled());
    tick(window, QStringLiteral("100"));
    window.updateAcn();
    for (auto a : {smsManage::SaveNumber, smsManage::Delete})
        QVERIFY(window.action(a)->isEnabled());
    // Reply and forward take the message shown, and none is shown yet.
    for (auto a : {smsManage::Reply, smsManage::Forward})
        QVERIFY(!window.action(a)->isEnabled());
    window.findChild<QLineEdit*>(QStringLiteral("findTxt"))->setText(QStringLiteral("1"));
    QVERIFY(window.action(smsManage::Find)->isEnabled());
    window.selectFolder(true, SmsBox::Draft);
    QVERIFY(window.action(smsManage::Edit)->isEnabled());
    window.selectFolder(true, SmsBox::Dustbin);
    QVERIFY(window.action(smsManage::Restore)->isEnabled());
    QVERIFY(!window.action(smsManage::Clear)->isEnabled()); // an empty folder
    // The SIM branch shows while a card is there.
    auto* tree = window.findChild<QTreeWidget*>(QStringLiteral("tree"));
    QVERIFY(tree->topLevelItem(1)->isHidden());
    window.setCardPresent(true);
    QVERIFY(!tree->topLevelItem(1)->isHidden());
    QCOMPARE(tree->topLevelItem(0)->child(SmsBox::Inbox)->text(0), QStringLiteral("Inbox(1) 1 new"));
    QCOMPARE(tree->topLevelItem(0)->child(SmsBox::Draft)->text(0), QStringLiteral("Drafts(1)"));
    // A change of language writes the folders anew, counts and unread note included.
    m_settings->LangID = LangTraditional;
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(&window, &change);
    QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("本地"));
    QCOMPARE(tree->topLevelItem(0)->child(SmsBox::Inbox)->text(0), QStringLiteral("收件箱(1) 1 條未讀"));
    QCOMPARE(tree->topLevelItem(1)->text(0), QStringLiteral("SIM卡"));
}

void tst_smsmanage::deleteAndClearAreWrittenAtOnce()
{
    fill({message(1, QStringLiteral("100"), QStringLiteral("a"), SmsBox::Inbox),
          message(1, QStringLiteral("101"), QStringLiteral("b"), SmsBox::Inbox),
          message(3, QStringLiteral("200"), QStringLiteral("c"), SmsBox::Send),
          message(3, QStringLiteral("201"), QStringLiteral("d"), SmsBox::Send)});
    {
        smsManage window(nullptr, dbPath());
        // Ticked rows of two folders go to the dustbin, the one not shown too.
        tick(window, QStringLiteral("100"));
        tick(window, QStringLiteral("200"));
        window.action(smsManage::Delete)->trigger();
        QCOMPARE(window.localModel()->count(SmsBox::Dustbin), 2);
        // Clear in the send box moves the rest there.
        window.selectFolder(true, SmsBox::Send);
        window.action(smsManage::Clear)->trigger();
        QCOMPARE(window.localModel()->count(SmsBox::Dustbin), 3);
        // In the dustbin, delete and clear remove for good.
        window.selectFolder(true, SmsBox::Dustbin);
        tick(window, QStringLiteral("201"));
        window.action(smsManage::Delete)->trigger();
        QCOMPARE(window.localModel()->rowCount(), 3);
    }
    SmsStore store(dbPath());
    QVERIFY(store.open());
    QCOMPARE(numbersIn(store, SmsBox::Dustbin), QStringList({"100", "200"}));
    QCOMPARE(numbersIn(store, SmsBox::Inbox), QStringList({"101"}));
    {
        smsManage window(nullptr, dbPath());
        window.selectFolder(true, SmsBox::Dustbin);
        QCOMPARE(window.filterModel()->rowCount(), 2);
        window.action(smsManage::Clear)->trigger();
        QCOMPARE(window.filterModel()->rowCount(), 0);
    }
    QCOMPARE(store.all().size(), 1);
}

void tst_smsmanage::restoreByState_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("box");
    QTest::newRow("unread: inbox") << 2 << int(SmsBox::Inbox);
    QTest::newRow("failed: send box, not drafts") << 4 << int(SmsBox::Send);
}

void tst_smsmanage::restoreByState()
{
    QFETCH(int, state);
    QFETCH(int, box);
    fill({message(state, QStringLiteral("100"), QStringLiteral("a"), SmsBox::Dustbin)});
    {
        smsManage window(nullptr, dbPath());
        window.selectFolder(true, SmsBox::Dustbin);
        auto* table = window.findChild<QTableView*>(QStringLiteral("table"));
        table->setCurrentIndex(window.filterModel()->index(0, 1));
        window.action(smsManage::Restore)->trigger();
        QCOMPARE(window.localModel()->text(0, 5), QString::number(box));
    }
    SmsStore store(dbPath());
    QVERIFY(store.open());
    QCOMPARE(store.all().first().box, box);
}

void tst_smsmanage::searchFindsTextNumberAndName_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<bool>("allFolders");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("a part of a number, in the folder shown") << "0086" << false << QStringList{"10086"};
    QTest::newRow("all folders: the sent one too") << "0086" << true << QStringList{"10086", "10086"};
    QTest::newRow("the text, whatever the case") << "BALANCE" << false << QStringList{"10086"};
    QTest::newRow("the contact's name") << "zhang" << false << QStringList{"+8613800138000"};
    QTest::newRow("nothing of the kind") << "xyz" << true << QStringList{};
}

void tst_smsmanage::searchFindsTextNumberAndName()
{
    QFETCH(QString, search);
    QFETCH(bool, allFolders);
    QFETCH(QStringList, found);
    PhoneBookStore book(dbPath());
    QVERIFY(book.open());
    QVERIFY(book.addContact({0, QStringLiteral("Zhang Wei"), QStringLiteral("13800138000"), {}, {}, {}, {}}, {}));
    fill({message(1, QStringLiteral("10086"), QStringLiteral("Your balance is 12.50"), SmsBox::Inbox),
          message(1, QStringLiteral("+8613800138000"), QStringLiteral("see you"), SmsBox::Inbox),
          message(3, QStringLiteral("10086"), QStringLiteral("CXYE"), SmsBox::Send)});
    smsManage window(nullptr, dbPath());
    window.findChild<QCheckBox*>(QStringLiteral("allFoldersChk"))->setChecked(allFolders);
    window.findChild<QLineEdit*>(QStringLiteral("findTxt"))->setText(search);
    window.action(smsManage::Find)->trigger();
    QStringList numbers;
    for (int row = 0; row < window.filterModel()->rowCount(); ++row)
        numbers.append(window.filterModel()->index(row, 1).data().toString());
    QCOMPARE(numbers, found);
    // Rows of every folder are not shown as the inbox.
    auto* tree = window.findChild<QTreeWidget*>(QStringLiteral("tree"));
    QCOMPARE(tree->currentItem() == tree->topLevelItem(0)->child(SmsBox::Inbox), !allFolders);
    // Emptying the find box gives the folder back.
    window.findChild<QLineEdit*>(QStringLiteral("findTxt"))->clear();
    QCOMPARE(window.filterModel()->rowCount(), 2);
}

void tst_smsmanage::nameColumnShowsThePhoneBookName_data()
{
    QTest::addColumn<QString>("inBook");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("name");
    QTest::newRow("the same number") << "10086"
                                     << "10086"
                                     << "Zhang Wei";
    QTest::newRow("country code in the book only") << "+86 138 0013 8000"
                                                   << "13800138000"
                                                   << "Zhang Wei";
    QTest::newRow("country code in the message only") << "13800138000"
                                                      << "+8613800138000"
                                                      << "Zhang Wei";
    QTest::newRow("international 00 prefix") << "008613800138000"
                                             << "13800138000"
                                             << "Zhang Wei";
    QTest::newRow("trunk zero at home, country code abroad") << "020 7946 0018"
                                                             << "+442079460018"
                                                             << "Zhang Wei";
    QTest::newRow("a short code is matched whole only") << "10086"
                                                        << "110086"
                                                        << " ";
    QTest::newRow("another number") << "13800138000"
                                    << "13800138001"
                                    << " ";
}

void tst_smsmanage::nameColumnShowsThePhoneBookName()
{
    QFETCH(QString, inBook);
    QFETCH(QString, sender);
    QFETCH(QString, name);
    PhoneBookStore book(dbPath());
    QVERIFY(book.open());
    QVERIFY(book.addContact({0, QStringLiteral("Zhang Wei"), inBook, {}, {}, {}, {}}, {}));
    fill({message(1, sender, QStringLiteral("hi"), SmsBox::Inbox)});
    smsManage window(nullptr, dbPath());
    QCOMPARE(window.filterModel()->index(0, 0).data().toString(), name);
    // mailbox.dat keeps the layout: the name cell of a stored message stays blank there.
    QCOMPARE(window.localModel()->text(0, 0), QStringLiteral(" "));
}

void tst_smsmanage::moveToOffersEveryFolderTheMessageMayGoTo()
{
    fill({message(1, QStringLiteral("100"), QStringLiteral("keep me"), SmsBox::Inbox),
          message(3, QStringLiteral("200"), QStringLiteral("sent"), SmsBox::Send)});
    smsManage window(nullptr, dbPath());
    tick(window, QStringLiteral("100"));
    window.updateAcn();
    QVERIFY(window.folderAction(0, SmsBox::Collect)->isEnabled());
    QVERIFY(window.folderAction(0, SmsBox::Dustbin)->isEnabled());
    QVERIFY(!window.folderAction(0, SmsBox::Inbox)->isEnabled()); // where it is
    QVERIFY(!window.folderAction(0, SmsBox::Send)->isEnabled());  // a received message was not sent
    QVERIFY(!window.folderAction(0, SmsBox::Draft)->isEnabled());
    QVERIFY(!window.folderAction(0, SmsBox::Report));
    window.folderAction(0, SmsBox::Collect)->trigger();
    auto* tree = window.findChild<QTreeWidget*>(QStringLiteral("tree"));
    QCOMPARE(tree->topLevelItem(0)->child(SmsBox::Collect)->text(0), QStringLiteral("Favourites(1)"));
    SmsStore store(dbPath());
    QVERIFY(store.open());
    QCOMPARE(numbersIn(store, SmsBox::Collect), QStringList{"100"});
    // Move all: every message the list shows, here the send box into the collect box too.
    window.selectFolder(true, SmsBox::Send);
    window.folderAction(1, SmsBox::Collect)->trigger();
    QCOMPARE(numbersIn(store, SmsBox::Collect), QStringList({"100", "200"}));
    QCOMPARE(window.localModel()->count(SmsBox::Collect), 2);
}

void tst_smsmanage::csvHasNumberNameTimeAndFolder()
{
    PhoneBookStore book(dbPath());
    QVERIFY(book.open());
    QVERIFY(book.addContact({0, QStringLiteral("Ann"), QStringLiteral("101"), {}, {}, {}, {}}, {}));
    fill({message(1, QStringLiteral("100"), QStringLiteral("plain"), SmsBox::Inbox),
          message(1, QStringLiteral("101"), QStringLiteral("a, \"b\"\r\nc"), SmsBox::Inbox),
          message(3, QStringLiteral("200"), QStringLiteral("sent"), SmsBox::Send)});
    smsManage window(nullptr, dbPath());
    QCOMPARE(window.csvText(false), QByteArray("Number,Name,Content,Time,Folder\r\n"));
    tick(window, QStringLiteral("200"));
    tick(window, QStringLiteral("101"));
    QCOMPARE(window.csvText(false), QByteArray("Number,Name,Content,Time,Folder\r\n"
                                               "200,,sent,2026-12-12 10:00:00,Sent\r\n"
                                               "101,Ann,\"a, \"\"b\"\"\r\nc\",2026-12-12 10:00:00,Inbox\r\n"));
    // Export all: every message of the shown folder, ticked or not; ".csv" added to a bare name.
    QVERIFY(window.exportCsv(m_dir->filePath(QStringLiteral("all")), true));
    QFile file(m_dir->filePath(QStringLiteral("all.csv")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll().count("2026-12-12"), 2);
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("all"))));
    QVERIFY(window.exportCsv(m_dir->filePath(QStringLiteral("all.txt")), true));
    QVERIFY(QFile::exists(m_dir->filePath(QStringLiteral("all.txt"))));
    // A file that cannot be written is said, in the user's language.
    MessageBox::setNextAnswer(QMessageBox::Ok);
    QVERIFY(!window.exportCsv(m_dir->filePath(QStringLiteral("no/such/dir.csv")), true));
    QCOMPARE(MessageBox::answeredBoxes().size(), 1);
    QVERIFY(MessageBox::answeredBoxes().first().startsWith(QStringLiteral("open file|The export ")));
}

void tst_smsmanage::csvNeutralisesFormulas_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("= formula") << "100"
                               << "=HYPERLINK(\"http://x\")" << QByteArray("100,,\"'=HYPERLINK(\"\"http://x\"\")\"");
    QTest::newRow("+ number and text") << "+8613800138000"
                                       << "+1" << QByteArray("'+8613800138000,,'+1");
    QTest::newRow("- text") << "100"
                            << "-2+3" << QByteArray("100,,'-2+3");
    QTest::newRow("@ text") << "100"
                            << "@SUM(A1)" << QByteArray("100,,'@SUM(A1)");
    QTest::newRow("ordinary text untouched") << "100"
                                             << "a=b" << QByteArray("100,,a=b");
}

void tst_smsmanage::csvNeutralisesFormulas()
{
    QFETCH(QString, number);
    QFETCH(QString, text);
    QFETCH(QByteArray, line);
    fill({message(1, number, text, SmsBox::Inbox)});
    smsManage window(nullptr, dbPath());
    const QList<QByteArray> lines = window.csvText(true).split('\n');
    QCOMPARE(lines.value(1), line + ",2026-12-12 10:00:00,Inbox\r");
}

void tst_smsmanage::csvOnAFullDiskKeepsTheOldFile()
{
    FullDisk disk(64 * 1024);
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.reason()));
    QList<SmsRecord> many;
    for (int i = 0; i < 400; ++i)
        many.append(message(1, QString::number(1000 + i), QString(100, QLatin1Char('x')), SmsBox::Inbox));
    fill(many);
    smsManage window(nullptr, dbPath());
    const QString path = disk.path(QStringLiteral("messages.csv"));
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("the export of yesterday\r\n");
    }
    QVERIFY(disk.fill());
    MessageBox::setNextAnswer(QMessageBox::Ok);
    QVERIFY(!window.exportCsv(path, true));
    QFile old(path);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("the export of yesterday\r\n"));
    QCOMPARE(MessageBox::answeredBoxes().size(), 1);
    QVERIFY(MessageBox::answeredBoxes().first().contains(QStringLiteral("is unchanged")));
}

void tst_smsmanage::simFoldersShowTheCardWhenTheWindowOpens_data()
{
    QTest::addColumn<bool>("lookedBefore");
    QTest::newRow("the card was read before the window was made") << true;
    QTest::newRow("the window asks for the card itself") << false;
}

// In SIM mode the card keeps its messages; its folders show them as soon as the window is there.
void tst_smsmanage::simFoldersShowTheCardWhenTheWindowOpens()
{
    QFETCH(bool, lookedBefore);
    m_settings->SaveCard = 1;
    FakeCard card;
    card.receive(QStringLiteral("300"), QStringLiteral("on the SIM"), SmsState::Read, 0);
    card.receive(QStringLiteral("301"), QStringLiteral("new on the SIM"), SmsState::Unread, 0);
    SmsReceiver receiver(dbPath());
    if (lookedBefore) {
        QSignalSpy looked(&receiver, &SmsReceiver::looked);
        receiver.checkAll();
        QVERIFY(looked.wait(5000));
    }
    smsManage window(nullptr, dbPath(), &receiver);
    connect(&receiver, &SmsReceiver::looked, &window, &smsManage::addArrivals);
    window.setCardPresent(true);
    if (lookedBefore)
        QCOMPARE(window.cardModel()->rowCount(), 2);
    QTRY_COMPARE(window.cardModel()->rowCount(), 2);
    window.selectFolder(false, SmsBox::Inbox);
    QCOMPARE(window.filterModel()->rowCount(), 2);
}

// Local mode: what the card holds and the store has not taken in comes into the inbox, read or unread,
// once, also when the card's delete fails and the program starts again.
void tst_smsmanage::cardMessagesAreTakenInWhateverTheirState()
{
    FakeCard card;
    card.receive(QStringLiteral("300"), QStringLiteral("listed once already"), SmsState::Read, 0);
    card.receive(QStringLiteral("301"), QStringLiteral("new"), SmsState::Unread, 1);
    card.writeResult = DEV_CMS_ERROR_BASE + 320; // deletes fail: both stay on the card
    for (int start = 0; start < 2; ++start) {
        SmsReceiver receiver(dbPath());
        receiver.setSaveLocal(true);
        QSignalSpy looked(&receiver, &SmsReceiver::looked);
        receiver.checkAll();
        QVERIFY(looked.wait(5000));
        const auto report = looked.first().first().value<ArrivalReport>();
        QCOMPARE(report.stored.size(), start == 0 ? 2 : 0);
        QCOMPARE(report.arrivals(), start == 0 ? 1 : 0); // only the unread one is announced
        QCOMPARE(report.onCard.size(), 2);
    }
    SmsStore store(dbPath());
    QVERIFY(store.open());
    const QList<SmsRecord> all = store.all();
    QCOMPARE(all.size(), 2);
    QCOMPARE(all.at(0).state, int(SmsState::Read));
    QCOMPARE(all.at(1).state, int(SmsState::Unread));
    QCOMPARE(numbersIn(store, SmsBox::Inbox), QStringList({"300", "301"}));
    // With the delete working again, a message read meanwhile is taken in and leaves the card.
    card.writeResult = DEV_OK;
    card.held.clear();
    card.receive(QStringLiteral("302"), QStringLiteral("read meanwhile"), SmsState::Read, 0);
    SmsReceiver receiver(dbPath());
    receiver.setSaveLocal(true);
    QSignalSpy looked(&receiver, &SmsReceiver::looked);
    receiver.checkAll();
    QVERIFY(looked.wait(5000));
    QCOMPARE(store.all().size(), 3);
    QCOMPARE(int(card.held.size()), 0);
}

void tst_smsmanage::replyAndForwardNeedAShownMessage()
{
    fill({message(1, QStringLiteral("100"), QStringLiteral("a"), SmsBox::Inbox)});
    smsManage window(nullptr, dbPath());
    tick(window, QStringLiteral("100"));
    window.selectFolder(true, SmsBox::Collect); // an empty folder, a tick elsewhere
    window.updateAcn();
    QVERIFY(!window.action(smsManage::Reply)->isEnabled());
    QVERIFY(!window.action(smsManage::Forward)->isEnabled());
    bool opened = false;
    QTimer::singleShot(0, &window, [&] {
        if (auto* dialog = window.findChild<Dlg_SendMsg*>()) {
            opened = true;
            dialog->close();
        }
    });
    window.action(smsManage::Reply)->trigger();
    window.action(smsManage::Forward)->trigger();
    QTest::qWait(10);
    QVERIFY(!opened);
    window.selectFolder(true, SmsBox::Inbox);
    QVERIFY(!window.action(smsManage::Reply)->isEnabled());
    window.on_table_clicked(window.filterModel()->index(0, 1));
    QVERIFY(window.action(smsManage::Reply)->isEnabled());
    QVERIFY(window.action(smsManage::Forward)->isEnabled());
}

void tst_smsmanage::sentMessageShowsItsDelivery_data()
{
    QTest::addColumn<int>("lang");
    QTest::addColumn<int>("delivery");
    QTest::addColumn<QString>("deliveredAt");
    QTest::addColumn<QString>("line"); // the read pane's line under the time
    QTest::newRow("no report asked") << LangEnglish << SmsDelivery::NotAsked << QString() << QString();
    QTest::newRow("awaited") << LangEnglish << SmsDelivery::Pending << QString() << "Delivery report awaited";
    QTest::newRow("delivered") << LangEnglish << SmsDelivery::Delivered << "2026-12-13 10:00:05"
                               << "Delivered 2026-12-13 10:00:05";
    QTest::newRow("still trying") << LangEnglish << SmsDelivery::Trying << QString()
                                  << "Not delivered yet: the service centre is still trying";
    QTest::newRow("given up") << LangEnglish << SmsDelivery::Failed << "2026-12-13 10:00:05"
                              << "Not delivered: the service centre gave up";
    QTest::newRow("delivered, Traditional") << LangTraditional << SmsDelivery::Delivered << "2026-12-13 10:00:05"
                                            << "已送達 2026-12-13 10:00:05";
    QTest::newRow("awaited, Simplified") << LangSimplified << SmsDelivery::Pending << QString() << "等待送达报告";
}

void tst_smsmanage::sentMessageShowsItsDelivery()
{
    QFETCH(int, lang);
    QFETCH(int, delivery);
    QFETCH(QString, deliveredAt);
    QFETCH(QString, line);
    m_settings->LangID = lang;
    SmsRecord sent = message(SmsState::Sent, QStringLiteral("10086"), QStringLiteral("hello"), SmsBox::Send);
    sent.reference = 42;
    sent.delivery = delivery;
    sent.deliveredAt = deliveredAt;
    sent.reported = delivery == SmsDelivery::Delivered || delivery == SmsDelivery::Failed;
    fill({sent});
    smsManage window(nullptr, dbPath());
    window.selectFolder(true, SmsBox::Send);
    window.on_table_clicked(window.filterModel()->index(0, 2));
    const QString shown = window.findChild<QLabel*>(QStringLiteral("lbDateTime"))->text();
    QCOMPARE(shown,
             line.isEmpty() ? QStringLiteral("2026-12-12 10:00:00") : QStringLiteral("2026-12-12 10:00:00\n") + line);
}

// A sender's markup: pictures, inline data, hidden text and nested tables that took the window minutes to
// lay out. Everything shows as the characters it is, at once.
void tst_smsmanage::markupInMessagesShowsAsWritten()
{
    QString tables;
    for (int i = 0; i < 60; ++i)
        tables += QStringLiteral("<table><tr><td>");
    tables += QStringLiteral("<font color=white>x</font><h1>Call 0900</h1>");
    const QString sender = QStringLiteral("<img src=\"data:image/png;base64,iVBORw0KGgo=\">");
    fill({message(1, sender, tables, SmsBox::Inbox)});
    smsManage window(nullptr, dbPath());
    window.show();
    window.on_table_clicked(window.filterModel()->index(0, 2));
    for (const char* name : {"lbPhone", "lbSmsText", "lbDateTime"})
        QCOMPARE(window.findChild<QLabel*>(QLatin1String(name))->textFormat(), Qt::PlainText);
    QCOMPARE(window.findChild<QLabel*>(QStringLiteral("lbSmsText"))->text(), tables);
    QCOMPARE(window.findChild<QLabel*>(QStringLiteral("lbPhone"))->text(), sender);
    QVERIFY(!window.grab().isNull());
    // Forwarded, the compose dialog holds the same characters.
    QString forwarded;
    QTimer::singleShot(0, &window, [&] {
        auto* dialog = window.findChild<Dlg_SendMsg*>();
        forwarded = dialog->findChild<QTextEdit*>(QStringLiteral("txtMsgCtx"))->toPlainText();
        dialog->close();
    });
    window.action(smsManage::Forward)->trigger();
    QCOMPARE(forwarded, tables);
}

void tst_smsmanage::invalidRecipientsAreRefusedByName_data()
{
    QTest::addColumn<QString>("recipients");
    QTest::addColumn<QString>("named");
    QTest::newRow("a word among numbers") << "abc;12"
                                          << "abc";
    QTest::newRow("two bad ones, both named") << "12a; +86 138"
                                              << "12a; +86 138";
    QTest::newRow("a plus inside") << "138+00"
                                   << "138+00";
    QTest::newRow("more than 20 digits") << "123456789012345678901"
                                         << "123456789012345678901";
    QTest::newRow("markup from a sender is shown as written") << "<b>bank</b>"
                                                              << "&lt;b&gt;bank&lt;/b&gt;";
}

void tst_smsmanage::invalidRecipientsAreRefusedByName()
{
    QFETCH(QString, recipients);
    QFETCH(QString, named);
    FakeCard card;
    SmsStore store(dbPath());
    QVERIFY(store.open());
    StandardTableModel model;
    Dlg_SendMsg dialog(nullptr, &model, &store);
    dialog.findChild<QLineEdit*>(QStringLiteral("ltxtSendTo"))->setText(recipients);
    dialog.findChild<QTextEdit*>(QStringLiteral("txtMsgCtx"))->setPlainText(QStringLiteral("hi"));
    MessageBox::setNextAnswer(QMessageBox::Ok);
    dialog.findChild<QPushButton*>(QStringLiteral("pbtnSend"))->click();
    QVERIFY(!dialog.isSending());
    QCOMPARE(MessageBox::answeredBoxes().size(), 1);
    QVERIFY2(MessageBox::answeredBoxes().first().contains(QStringLiteral("Not a phone number: ") + named),
             qPrintable(MessageBox::answeredBoxes().first()));
    QCOMPARE(card.sent.size(), 0);
    QCOMPARE(store.all().size(), 0);
}

// Once sent, the dialog goes: the text is not there to be sent a second time.
void tst_smsmanage::sentDialogCloses()
{
    FakeCard card;
    SmsStore store(dbPath());
    QVERIFY(store.open());
    StandardTableModel model;
    Dlg_SendMsg dialog(nullptr, &model, &store);
    dialog.show();
    dialog.findChild<QLineEdit*>(QStringLiteral("ltxtSendTo"))->setText(QStringLiteral(" +8613800138000 ;10086"));
    dialog.findChild<QTextEdit*>(QStringLiteral("txtMsgCtx"))->setPlainText(QStringLiteral("hi"));
    dialog.findChild<QPushButton*>(QStringLiteral("pbtnSend"))->click();
    QTRY_VERIFY(!dialog.isSending());
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(card.sent.size(), 2);
    QCOMPARE(card.sent.first().number, QStringLiteral("+8613800138000"));
}

void tst_smsmanage::readingMarksReadAndCountsUnread()
{
    fill({message(2, QStringLiteral("100"), QStringLiteral("new"), SmsBox::Inbox),
          message(2, QStringLiteral("101"), QStringLiteral("new too"), SmsBox::Inbox)});
    smsManage window(nullptr, dbPath());
    QCOMPARE(window.unreadCount(), 2);
    QSignalSpy unread(&window, &smsManage::unreadChanged);
    window.on_table_clicked(window.filterModel()->index(0, 2));
    QCOMPARE(window.findChild<QLabel*>(QStringLiteral("lbSmsText"))->text(), QStringLiteral("new"));
    QCOMPARE(unread.last().first().toInt(), 1);
    SmsStore store(dbPath());
    QVERIFY(store.open());
    QCOMPARE(store.unreadCount(), 1);
    // "保存号码" hands the shown number to the phone book.
    tick(window, QStringLiteral("100"));
    QSignalSpy saved(&window, &smsManage::saveNumber);
    window.action(smsManage::SaveNumber)->trigger();
    QCOMPARE(saved.value(0).value(0).toString(), QStringLiteral("100"));
}

void tst_smsmanage::replyButtonAnswersTheShownMessage()
{
    fill({message(1, QStringLiteral("100"), QStringLiteral("a"), SmsBox::Inbox),
          message(1, QStringLiteral("101"), QStringLiteral("b"), SmsBox::Inbox)});
    smsManage window(nullptr, dbPath());
    tick(window, QStringLiteral("100"));
    window.on_table_clicked(window.filterModel()->index(1, 1));
    QString recipients;
    QString title;
    QTimer::singleShot(0, &window, [&] {
        auto* dialog = window.findChild<Dlg_SendMsg*>();
        QVERIFY(dialog);
        recipients = dialog->findChild<QLineEdit*>(QStringLiteral("ltxtSendTo"))->text();
        title = dialog->windowTitle();
        dialog->close();
    });
    window.findChild<QPushButton*>(QStringLiteral("replayBtn"))->click();
    // The message shown, not the one ticked.
    QCOMPARE(recipients, QStringLiteral("101;"));
    QCOMPARE(title, QStringLiteral("Reply to message"));
}

void tst_smsmanage::mailboxIsWrittenOnClose()
{
    fill({message(1, QStringLiteral("100"), QStringLiteral("a"), SmsBox::Inbox)});
    smsManage window(nullptr, dbPath());
    window.show();
    window.close();
    StandardTableModel back;
    QCOMPARE(back.loadFile(m_dir->filePath(QStringLiteral("mailbox.dat"))), StandardTableModel::LoadResult::Loaded);
    QCOMPARE(back.text(0, 1), QStringLiteral("100"));
}

void tst_smsmanage::simMessagesMoveOrCopyToLocal_data()
{
    QTest::addColumn<int>("submenu");
    QTest::addColumn<int>("leftOnCard");
    QTest::newRow("move to local: stored, then gone from the card") << 0 << 0;
    QTest::newRow("copy to local: stored, and still on the card") << 2 << 1;
}

void tst_smsmanage::simMessagesMoveOrCopyToLocal()
{
    QFETCH(int, submenu);
    QFETCH(int, leftOnCard);
    m_settings->SaveCard = 1; // messages stay on the SIM until the user moves them
    FakeCard card;
    card.receive(QStringLiteral("300"), QStringLiteral("kept on the SIM"), SmsState::Read, 0);
    smsManage window(nullptr, dbPath());
    window.setCardPresent(true); // the window reads the card itself
    QSignalSpy looked(window.receiver(), &SmsReceiver::looked);
    QVERIFY(looked.wait(5000));
    QCOMPARE(window.cardModel()->rowCount(), 1);
    window.selectFolder(false, SmsBox::Inbox);
    QCOMPARE(window.filterModel()->rowCount(), 1);
    QVERIFY(!window.moveAction(submenu, 1)->isEnabled()); // from the SIM to the SIM is no move
    window.cardModel()->setData(window.cardModel()->index(0, 0), Qt::Checked, Qt::CheckStateRole);
    window.moveAction(submenu, 0)->trigger();
    SmsStore store(dbPath());
    QVERIFY(store.open());
    QCOMPARE(numbersIn(store, SmsBox::Inbox), QStringList{"300"});
    QCOMPARE(window.localModel()->count(SmsBox::Inbox), 1);
    if (leftOnCard == 0)
        QVERIFY(looked.wait(5000)); // the card is read again after the delete
    QCOMPARE(int(card.held.size()), leftOnCard);
    QCOMPARE(window.cardModel()->rowCount(), leftOnCard);
}

void tst_smsmanage::localMessagesMoveOrCopyToSim_data()
{
    QTest::addColumn<int>("submenu");
    QTest::addColumn<int>("storage");
    QTest::addColumn<QStringList>("leftLocal");
    QTest::addColumn<QStringList>("onCard");
    QTest::newRow("move the ticked one") << 0 << 30 << QStringList{"402"} << QStringList{"401"};
    QTest::newRow("copy the ticked one") << 2 << 30 << QStringList{"401", "402"} << QStringList{"401"};
    QTest::newRow("move all into a nearly full SIM: only what the card took leaves")
        << 1 << 1 << QStringList{"402"} << QStringList{"401"};
    QTest::newRow("copy all") << 3 << 30 << QStringList{"401", "402"} << QStringList{"401", "402"};
}

void tst_smsmanage::localMessagesMoveOrCopyToSim()
{
    QFETCH(int, submenu);
    QFETCH(int, storage);
    QFETCH(QStringList, leftLocal);
    QFETCH(QStringList, onCard);
    fill({message(SmsState::Read, QStringLiteral("401"), QStringLiteral("first"), SmsBox::Inbox),
          message(SmsState::Read, QStringLiteral("402"), QStringLiteral("第二条"), SmsBox::Inbox)});
    FakeCard card;
    card.storage = storage;
    smsManage window(nullptr, dbPath());
    window.selectFolder(true, SmsBox::Inbox);
    QVERIFY(!window.moveAction(submenu, 1)->isEnabled()); // no card, no SIM target
    window.setCardPresent(true);                          // the window reads the card itself
    QSignalSpy looked(window.receiver(), &SmsReceiver::looked);
    QVERIFY(looked.wait(5000));
    window.selectFolder(true, SmsBox::Inbox);
    QVERIFY(window.moveAction(submenu, 1)->isEnabled());
    QVERIFY(!window.moveAction(submenu, 0)->isEnabled()); // local to local is no move
    tick(window, QStringLiteral("401"));
    const bool refused = storage < 2 && submenu % 2 == 1;
    if (refused)
        MessageBox::setNextAnswer(QMessageBox::Ok);
    window.moveAction(submenu, 1)->trigger();
    QVERIFY(looked.wait(5000)); // the card is read again after the write

    QStringList stored;
    for (const CardMessage& m : card.held) {
        stored.append(m.number);
        QCOMPARE(int(m.state), int(SmsState::Read));
    }
    QCOMPARE(stored, onCard);
    QCOMPARE(window.cardModel()->rowCount(), onCard.size());
    SmsStore store(dbPath());
    QVERIFY(store.open());
    QStringList local = numbersIn(store, SmsBox::Inbox);
    local.sort();
    QCOMPARE(local, leftLocal);
    QCOMPARE(window.localModel()->count(SmsBox::Inbox), leftLocal.size());
    QCOMPARE(MessageBox::answeredBoxes().size(), refused ? 1 : 0);
    if (refused)
        QVERIFY(MessageBox::answeredBoxes().first().contains(QStringLiteral("The card refused")));
}

void tst_smsmanage::counterShowsCharactersAndParts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("langId");
    QTest::addColumn<QString>("counter");
    const auto en = [](int chars, int parts, int left) {
        return QStringLiteral("Characters: %1, parts: %2, left in this part: %3").arg(chars).arg(parts).arg(left);
    };
    QTest::newRow("empty") << QString() << LangEnglish << en(0, 0, 160);
    QTest::newRow("160 GSM characters: one message, full")
        << QString(160, QLatin1Char('a')) << LangEnglish << en(160, 1, 0);
    QTest::newRow("161: two parts of 153") << QString(161, QLatin1Char('a')) << LangEnglish << en(161, 2, 145);
    QTest::newRow("an extension character counts two")
        << QString(159, QLatin1Char('a')) + QStringLiteral("€") << LangEnglish << en(161, 2, 145);
    QTest::newRow("70 Chinese: one message") << QString(70, QChar(0x4e2d)) << LangEnglish << en(70, 1, 0);
    QTest::newRow("71 Chinese: two parts of 67") << QString(71, QChar(0x4e2d)) << LangEnglish << en(71, 2, 63);
    QTest::newRow("135 Chinese: three parts") << QString(135, QChar(0x4e2d)) << LangEnglish << en(135, 3, 66);
    QTest::newRow("Simplified") << QString(161, QLatin1Char('a')) << LangSimplified
                                << QStringLiteral("已输入161字（共2条短信，本条还可输入145字）");
    QTest::newRow("Traditional") << QString(10, QLatin1Char('a')) << LangTraditional
                                 << QStringLiteral("已輸入10字（共1條短信，本條還可輸入150字）");
}

// One counter, in the user's language, counting what the card is sent: septets or UTF-16 units, the parts
// of the split, and the room left in the last part.
void tst_smsmanage::counterShowsCharactersAndParts()
{
    QFETCH(QString, text);
    QFETCH(int, langId);
    QFETCH(QString, counter);
    m_settings->LangID = langId;
    Dlg_SendMsg dialog(nullptr, nullptr, nullptr);
    QVERIFY(!dialog.findChild<QLabel*>(QStringLiteral("lbPartCount")));
    dialog.findChild<QTextEdit*>(QStringLiteral("txtMsgCtx"))->setPlainText(text);
    QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("lbMsgLengthCount"))->text(), counter);
    // Recipients are not parts: the counter stays as it was.
    dialog.findChild<QLineEdit*>(QStringLiteral("ltxtSendTo"))->setText(QStringLiteral("1;2;3"));
    QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("lbMsgLengthCount"))->text(), counter);
}

void tst_smsmanage::recipientsAreCountedAndPicked()
{
    Dlg_SendMsg dialog(nullptr, nullptr, nullptr);
    auto* to = dialog.findChild<QLineEdit*>(QStringLiteral("ltxtSendTo"));
    dialog.setReceivers({QStringLiteral("10086")});
    QCOMPARE(to->text(), QStringLiteral("10086;"));
    QCOMPARE(dialog.messageCount(), 1);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Reply to message"));
    to->setText(QStringLiteral("1;;2;"));
    QCOMPARE(dialog.messageCount(), 2);
    // Picked numbers are joined to the line as they are: without a ";" the last and the first merge.
    to->setText(QStringLiteral("1"));
    dialog.getPersonList(QStringLiteral("2;3"));
    QCOMPARE(to->text(), QStringLiteral("12;3"));
    QCOMPARE(dialog.recipients(), QStringList({"12", "3"}));
    dialog.setForwardText(QStringLiteral("fw"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Forward message"));
}

void tst_smsmanage::sendLandsInTheSendBox_data()
{
    QTest::addColumn<int>("ready");
    QTest::addColumn<int>("writeResult");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("notice");
    QTest::newRow("sent") << 1 << 0 << 3 << QString();
    QTest::newRow("refused by the network: failed, with why")
        << 1 << int(DEV_CMS_NO_NETWORK) << 4 << QStringLiteral("Notice|Not sent: ");
    QTest::newRow("the card cannot send: failed, with why")
        << 0 << 0 << 4 << QStringLiteral("Notice|Not sent: The card cannot send now");
}

void tst_smsmanage::sendLandsInTheSendBox()
{
    QFETCH(int, ready);
    QFETCH(int, writeResult);
    QFETCH(int, state);
    QFETCH(QString, notice);
    FakeCard card;
    card.ready = ready == 1;
    card.writeResult = writeResult;
    SmsStore store(dbPath());
    QVERIFY(store.open());
    StandardTableModel model;
    Dlg_SendMsg dialog(nullptr, &model, &store);
    dialog.findChild<QLineEdit*>(QStringLiteral("ltxtSendTo"))->setText(QStringLiteral("10086;10010"));
    dialog.findChild<QTextEdit*>(QStringLiteral("txtMsgCtx"))->setPlainText(QStringLiteral("hi"));
    if (!notice.isEmpty())
        MessageBox::setNextAnswer(QMessageBox::Ok);
    QSignalSpy changed(&dialog, &Dlg_SendMsg::storeChanged);
    dialog.show();
    dialog.findChild<QPushButton*>(QStringLiteral("pbtnSend"))->click();
    QVERIFY(dialog.isSending());
    QVERIFY(dialog.findChild<QProgressBar*>(QStringLiteral("sendProgress"))->isVisible());
    // Neither Cancel nor Escape leaves a send half recorded.
    dialog.findChild<QPushButton*>(QStringLiteral("pbtnCancel"))->click();
    dialog.reject();
    QVERIFY(dialog.isVisible());
    QTRY_VERIFY(!dialog.isSending());
    QCOMPARE(model.count(SmsBox::Send, state), 2);
    QCOMPARE(numbersIn(store, SmsBox::Send), QStringList({"10086", "10010"}));
    QCOMPARE(card.sent.size(), ready ? 2 : 0);
    if (ready) {
        QCOMPARE(card.sent.first().text, QStringLiteral("hi"));
        QCOMPARE(card.writeLengths.first(), 1); // one recipient at a time
    }
    QCOMPARE(MessageBox::answeredBoxes().size(), notice.isEmpty() ? 0 : 1);
    if (!notice.isEmpty())
        QVERIFY2(MessageBox::answeredBoxes().first().startsWith(notice),
                 qPrintable(MessageBox::answeredBoxes().first()));
}

void tst_smsmanage::draftIsSavedAndGoneAfterSending()
{
    FakeCard card;
    fill({message(4, QStringLiteral("100"), QStringLiteral("old draft"), SmsBox::Draft)});
    smsManage window(nullptr, dbPath());
    window.selectFolder(true, SmsBox::Draft);
    window.on_table_clicked(window.filterModel()->index(0, 1));
    QTimer::singleShot(0, &window, [&window] {
        auto* dialog = window.findChild<Dlg_SendMsg*>();
        QVERIFY(dialog);
        dialog->findChild<QTextEdit*>(QStringLiteral("txtMsgCtx"))->setPlainText(QStringLiteral("edited"));
        dialog->findChild<QPushButton*>(QStringLiteral("pbtnSave"))->click();
        dialog->findChild<QPushButton*>(QStringLiteral("pbtnSend"))->click();
        QTRY_VERIFY(!dialog->isSending());
        dialog->close();
    });
    window.action(smsManage::Edit)->trigger();
    SmsStore store(dbPath());
    QVERIFY(store.open());
    QCOMPARE(numbersIn(store, SmsBox::Draft), QStringList());
    QCOMPARE(numbersIn(store, SmsBox::Send), QStringList({"100"}));
    QCOMPARE(store.all().last().content, QStringLiteral("edited"));
    QCOMPARE(window.localModel()->count(SmsBox::Draft), 0);
    QCOMPARE(window.localModel()->count(SmsBox::Send), 1);
}

void tst_smsmanage::pickerTicksGroupsAndJoinsNumbers()
{
    PhoneBookStore book(dbPath());
    QVERIFY(book.open());
    QVERIFY(book.createGroup(QStringLiteral("Work")));
    const qint64 work = *book.groupIdByName(QStringLiteral("Work"));
    qint64 ann = 0, bob = 0, cid = 0;
    QVERIFY(book.addContact({0, QStringLiteral("Ann"), QStringLiteral("111"), {}, {}, {}, {}}, work, &ann));
    QVERIFY(book.addContact({0, QStringLiteral("Bob"), QStringLiteral("222"), {}, {}, {}, {}}, work, &bob));
    QVERIFY(book.addContact({0, QStringLiteral("Cid"), QString(), {}, {}, {}, {}}, work, &cid));
    SeleContect picker(book);
    treeModel* model = picker.model();
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(model->rowCount(model->index(0, 0)), 3);
    const QModelIndex group = model->index(0, 0);
    model->setData(group, Qt::Checked, Qt::CheckStateRole);
    model->setData(model->index(1, 0, group), Qt::Unchecked, Qt::CheckStateRole);
    picker.on_treeView_clicked(group);
    QCOMPARE(picker.listWidget()->count(), 1); // Bob cleared, Cid without a number
    model->setData(model->index(0, 0, group), Qt::Checked, Qt::CheckStateRole);
    picker.on_treeView_clicked(group);
    QSignalSpy phones(&picker, &SeleContect::sendAllPhone);
    picker.on_pbOK_clicked();
    QCOMPARE(phones.value(0).value(0).toString(), QStringLiteral("111;111"));
}

// Contacts in no group and the SIM's entries are recipients too.
void tst_smsmanage::pickerListsEveryContactAndTheSim()
{
    PhoneBookStore book(dbPath());
    QVERIFY(book.open());
    QVERIFY(book.createGroup(QStringLiteral("Work")));
    QVERIFY(book.addContact({0, QStringLiteral("Ann"), QStringLiteral("111"), {}, {}, {}, {}},
                            book.groupIdByName(QStringLiteral("Work"))));
    for (const char* name : {"Bob", "Cid", "Dan", "Eve", "Fay"})
        QVERIFY(
            book.addContact({0, QLatin1String(name), QStringLiteral("2") + QLatin1String(name), {}, {}, {}, {}}, {}));
    FakeCard card;
    card.simEntries = {{QStringLiteral("Service"), QStringLiteral("10086")}};
    SeleContect picker(book, nullptr, true);
    QSignalSpy read(&picker, &SeleContect::simRead);
    QVERIFY(read.wait(5000));
    QCOMPARE(read.value(0).value(0).toBool(), true);
    treeModel* model = picker.model();
    QStringList nodes;
    for (int row = 0; row < model->rowCount(); ++row)
        nodes.append(model->index(row, 0).data().toString() +
                     QStringLiteral("(%1)").arg(model->rowCount(model->index(row, 0))));
    QCOMPARE(nodes, (QStringList{"Work(1)", "No group(5)", "SIM(1)"}));

    const QModelIndex sim = model->index(2, 0);
    model->setData(sim, Qt::Checked, Qt::CheckStateRole);
    model->setData(model->index(0, 0, model->index(1, 0)), Qt::Checked, Qt::CheckStateRole);
    picker.on_treeView_clicked(sim);
    QSignalSpy phones(&picker, &SeleContect::sendAllPhone);
    picker.on_pbOK_clicked();
    QCOMPARE(phones.value(0).value(0).toString(), QStringLiteral("10086;2Bob"));
}

// The picker shows over the middle of the main window, not at a fixed place of the screen.
void tst_smsmanage::pickerOpensOverTheMainWindow()
{
    PhoneBookStore book(dbPath());
    QVERIFY(book.open());
    QWidget main;
    main.setGeometry(20, 30, 760, 534); // inside the 800 x 800 offscreen screen
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    Dlg_SendMsg compose(&main, nullptr, nullptr);
    compose.show();
    SeleContect* picker = compose.picker();
    picker->show();
    QVERIFY(QTest::qWaitForWindowExposed(picker));
    QVERIFY2(main.frameGeometry().contains(picker->frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                                    .arg(picker->x())
                                                                                    .arg(picker->y())
                                                                                    .arg(picker->width())
                                                                                    .arg(picker->height())));
    QVERIFY((picker->frameGeometry().center() - main.frameGeometry().center()).manhattanLength() <= 2);
    picker->close();
    compose.close();
}

QTEST_MAIN(tst_smsmanage)
#include "tst_smsmanage.moc"
