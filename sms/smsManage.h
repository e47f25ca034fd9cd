#pragma once

#include "CardTypes.h"
#include "ContactNames.h"
#include "FramedWindow.h"
#include "SmsStore.h"

#include <QModelIndex>

class ArrivalReportHolder;
class ProxyModel;
class QAction;
class QCheckBox;
class QCompleter;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class SmsReceiver;
class StandardTableModel;
struct ArrivalReport;

// The SMS view: the folder tree (local folders with their counts, and the SIM card's messages while a
// card is there), the list of the chosen folder with a tool bar above and below, and the detail pane.
// Every folder change is written to the local store at once; mailbox.dat is written when the window
// closes and at exit.
class smsManage : public FramedWindow
{
    Q_OBJECT
public:
    enum Action {
        New,
        Edit,
        Reply,
        Forward,
        SaveNumber,
        Delete,
        Clear,
        Restore,
        Find,
        ExportSelected,
        ExportAll,
        Local,
        SimCard,
        ActionCount
    };

    // Without a receiver of the program's, the window makes its own (reports of a look reach the window
    // through addArrivals() from whoever owns the receiver).
    explicit smsManage(QWidget* parent = nullptr,
                       const QString& storePath = QString::fromLatin1(PhoneBookStore::DefaultFile),
                       SmsReceiver* receiver = nullptr);
    ~smsManage() override;

    StandardTableModel* localModel() const { return m_local; }
    StandardTableModel* cardModel() const { return m_card; }
    ProxyModel* filterModel() const { return m_filter; }
    SmsStore& store() { return m_store; }
    SmsReceiver* receiver() const { return m_receiver; }
    QAction* action(Action which) const { return m_actions[which]; }
    // The entry local (0) or SIM card (1) of the submenu move to (0), move all to, copy to, copy all to (3).
    QAction* moveAction(int submenu, int target) const { return m_subActions[submenu][target]; }
    // The entry of a local folder in the submenu move to (0) or move all to (1).
    QAction* folderAction(int submenu, int box) const { return m_folderActions[submenu][box]; }
    int currentBox() const { return m_currentBox; }
    bool isLocalMode() const { return m_localMode; }
    int unreadCount() const;

    // Writes the CSV of the ticked messages, or of every message the list shows, to `path` (".csv" added
    // when it has no extension); false with a notice, and a file that was there stays as it was.
    bool exportCsv(const QString& path, bool all);
    // The CSV text of those rows (the header line first).
    QByteArray csvText(bool all) const;
    // Writes mailbox.dat; at exit too, where a failure is logged and not shown (`tell` false).
    bool saveMailbox(bool tell = true);

public slots:
    void on_pushButton_clicked();
    void updateTree();
    void updateAcn();
    void sendSms();
    void savePHone();
    void deleteSms();
    void clearAll();
    void findPhone();
    void revert();
    void outCSV();
    void on_table_customContextMenuRequested(const QPoint& pos);
    void on_table_clicked(const QModelIndex& index);
    void on_tree_itemClicked(QTreeWidgetItem* item, int column);
    // The card came or went: the SIM branch follows it.
    void setCardPresent(bool present);
    // What a look at the card found: new messages join the inbox, reports the report box.
    void addArrivals(const ArrivalReport& report);
    void selectFolder(bool local, int box);
    // Opens the local inbox on the message with that id and shows it as a click does; false when it is not there.
    bool showMessage(qint64 id);

signals:
    void unreadChanged(int unread);
    // "Save the number": the phone book opens its add panel with this number.
    void saveNumber(const QString& number);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void layoutContent(bool maximised) override;

private:
    QList<CardMessage> cardMessagesAt(const QList<int>& indexes) const;
    QString deliveryText(const StandardTableModel* model, int row);
    void buildForm();
    void buildActions();
    void buildToolBars();
    void afterChange();
    void moveChecked(bool toLocal, bool all, bool copy);
    void moveToFolder(int box, bool all);
    bool mayGoTo(int box, const QList<int>& rows) const;
    void updateFolderEntries(int submenu);
    void loadNames();
    void clearDetail();
    void moveToCard(bool all, bool copy);
    QList<int> targetRows(bool all) const;
    void storeFailed();
    StandardTableModel* shownModel() const;
    int sourceRow(const QModelIndex& proxyIndex) const;
    QString runDialog(Action which);

    SmsStore m_store;
    QWidget* m_body;
    QTableView* m_table;
    QGroupBox* m_groupBox;
    QLabel* m_picture;
    QLabel* m_lbPhone;
    QLabel* m_lbSmsText;
    QLabel* m_lbDateTime;
    QPushButton* m_replayBtn;
    QTreeWidget* m_tree = nullptr;
    QMenu* m_menu = nullptr;
    QAction* m_actions[ActionCount] = {};
    QMenu* m_subMenus[4] = {};
    QAction* m_subActions[4][2] = {};    // local, SIM card, per submenu
    QAction* m_folderActions[2][6] = {}; // the local folders in move to and move all to
    QToolBar* m_upper = nullptr;
    QToolBar* m_lower = nullptr;
    QLineEdit* m_find = nullptr;
    QCheckBox* m_allFolders = nullptr;
    ContactNames m_names;
    StandardTableModel* m_local;
    StandardTableModel* m_card;
    ProxyModel* m_filter;
    QCompleter* m_completer = nullptr;
    SmsReceiver* m_receiver;
    int m_currentBox = 0;
    bool m_localMode = true;
    bool m_simBranch = false;
    int m_shownRow = -1; // the source row in the detail pane
    bool m_shownLocal = true;
};
