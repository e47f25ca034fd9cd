#pragma once

#include "ContactVCard.h"
#include "FramedWindow.h"
#include "LangTable.h"
#include "PhoneBookStore.h"
#include "SimPhoneBook.h"

#include <QModelIndex>

#include <functional>
#include <optional>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class QTreeWidget;
class QTreeWidgetItem;

// The phone book: the group tree on the left ("Local" with its groups, and "SIM" while a card is there),
// the contacts of the chosen node in the middle with a check box per row, and the edit panel on the right.
// Every change is written at once, then the tree and the table are rebuilt.
class d_phone : public FramedWindow
{
    Q_OBJECT
public:
    explicit d_phone(QWidget* parent = nullptr,
                     const QString& databasePath = QString::fromLatin1(PhoneBookStore::DefaultFile));

    PhoneBookStore& store() { return m_store; }
    const SimBook& simBook() const { return m_sim; }
    bool isSimShown() const { return m_simShown; }
    bool isSimBusy() const { return m_simBusy; }
    // Asks where an export goes (title and file filter given); an empty answer cancels. The save dialog
    // unless replaced: tests answer here.
    using SaveFileQuestion = std::function<QString(QWidget* parent, const QString& title, const QString& filter)>;
    void setSaveFileQuestion(SaveFileQuestion question) { m_askSaveFile = std::move(question); }
    // The table lists the SIM's entries.
    bool showsSim() const { return m_tableShowsSim; }
    int shownRows() const { return m_shownRows; }

public slots:
    void d_resh();
    void on_leftPanel_clicked(const QModelIndex& index);
    void on_centerWidget_clicked(const QModelIndex& index);
    void on_addBtn_clicked();
    void on_editBtn_clicked();
    void on_cancelBtn_clicked();
    void on_saveBtn_clicked();
    void on_deleteBtn_clicked();
    void on_serchBtn_clicked();
    void on_reshBtn_clicked();
    void on_leftPanel_customContextMenuRequested(const QPoint& pos);
    void on_leftPanel_itemDoubleClicked(QTreeWidgetItem* item, int column);
    void d_newG();
    void d_editG();
    void d_delteG();
    void d_copyTo();
    void d_movTo();
    void d_allA();
    void on_centerWidget_customContextMenuRequested(const QPoint& pos);
    void d_copyNext(const QString& name);
    void d_movNext(const QString& name);
    void on_outimportBtn_clicked();
    void on_outCSVBtn_clicked();
    // The vCard button's menu: the ticked contacts, or every contact of the phone book, into a file the user
    // names.
    void exportTickedAsVCard();
    void exportAllAsVCard();
    // A card came or went: the SIM node follows, and its entries are read on the card thread.
    void setCardPresent(bool present);
    void readSim();
    // Opens the add panel with `number` in the number field (a number kept from a message).
    void addNumber(const QString& number);

signals:
    // The SIM's entries were read, written or deleted (ok false when the card refused).
    void simUpdated(bool ok);

protected:
    void layoutContent(bool maximised) override;

private:
    enum class PanelMode { View, Edit, New };

    void buildTree();
    void buildTable();
    void buildPanel();
    void buildHead();
    QPushButton* addButton(QWidget* parent, const char* name, Lang tip, const QString& text);
    // Rebuilds the tree from the store and lists the node shown before (Local when it is gone).
    void refresh();
    void showNode();
    void fillGroupChoice(std::optional<qint64> selected);
    std::optional<qint64> chosenGroup() const;
    bool confirmDelete(const QList<int>& rows);
    void saveToSim();
    void fillTable(const QList<Contact>& contacts);
    void setContactRow(int row, const Contact& contact);
    QTableWidgetItem* cell(int row, int column);
    void fillSimTable();
    void prepareTable(int rows, bool keepItems = false);
    void setPanelMode(PanelMode mode);
    void setBrowseEnabled(bool enabled);
    void updateButtons();
    QList<int> checkedRows() const;
    qint64 rowId(int row) const;
    QString rowName(int row) const;
    QString nodeName(const QTreeWidgetItem* item) const;
    bool isLocalNode(const QTreeWidgetItem* item) const;
    static bool isSimNode(const QTreeWidgetItem* item);
    bool openStore();
    int runGroupDialog(int mode, const QString& name, const QString& title, void (d_phone::*next)(const QString&));
    void showResult(int failed, int succeeded, int total);
    void copyOrMove(const QString& name, bool move);
    void copyToSim(bool move);
    void copyFromSim(qint64 groupId, bool move);
    void runOnCard(std::function<int()> job, std::function<void(int)> done);
    QList<ContactCard> tickedCards();
    void exportVCard(const QList<ContactCard>& cards);

    // The tree node whose contacts the table lists; kept across a rebuild of the tree.
    enum class Node { Local, Group, Sim };

    PhoneBookStore m_store;
    QString m_databasePath;
    QTreeWidget* m_tree;
    QTableWidget* m_table;
    QWidget* m_head;
    QWidget* m_panel;
    QPushButton *m_add, *m_edit, *m_delete, *m_resh, *m_serch, *m_import, *m_csv, *m_vcard, *m_save, *m_cancel;
    QAction* m_vcardTicked;
    QLineEdit* m_serchBox;
    QLineEdit *m_nameTxt, *m_numberTxt, *m_phoneTxt, *m_homeTxt, *m_emailTxt;
    QLabel *m_nameLab, *m_numberLab, *m_phoneLab, *m_homeLab, *m_emailLab, *m_groupLab;
    QComboBox* m_group;
    QProgressBar* m_simProgress;
    QMenu* m_tableMenu = nullptr;
    int m_shownRows = 0;
    bool m_editing = false;
    bool m_addingToSim = false;
    Node m_node = Node::Local;
    qint64 m_nodeGroup = 0;
    int m_shownGroup = -1; // the entry of `group` the clicked contact was shown with
    qint64 m_editingId = 0;
    bool m_selectAll = true;
    bool m_localExpanded = true;
    bool m_simExpanded = true;
    bool m_tableShowsSim = false;
    bool m_simShown = false;
    bool m_simBusy = false;
    SimBook m_sim;
    int m_simReadResult = 0; // the last read of the SIM book: DEV_OK, or why it failed
    SaveFileQuestion m_askSaveFile;
};
