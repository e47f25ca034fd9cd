/*
 * Main phone-book window: a tree (Local with its groups, plus SIM while a card is present), a
 * contact table with a tick column and an edit panel. Contacts and groups come from
 * PhoneBookStore, opened on demand by openStore; SIM work runs through runOnCard, which marks the
 * card busy until its callback. m_node and m_nodeGroup choose what showNode lists, m_tableShowsSim
 * tells whether column 1's IdRole holds SIM positions or contact ids, and most actions act on
 * checkedRows. Changes end with refresh(), which rebuilds tree and table.
 */
#include "d_phone.h"

#include "Picture.h"

#include "AppSettings.h"
#include "Card.h"
#include "CardThread.h"
#include "ContactCsv.h"
#include "ContactImport.h"
#include "DevResultText.h"
#include "Log.h"
#include "MessageBox.h"
#include "d_msg.h"
#include "d_newGroup.h"
#include "d_outimport.h"
#include "unableWidget.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// One icon for every group row, drawn once: an icon made from the picture's name per row would read and
// draw the picture again for each row it paints.
const QIcon& userIcon()
{
    static const QIcon icon(QPixmap::fromImage(loadPicture(QStringLiteral(":user"))));
    return icon;
}

// The open and closed marks of the top nodes, made once for the same reason: an icon made from a file name
// looks the file's type up again for each refresh.
const QIcon& nodeIcon(bool expanded)
{
    static const QIcon extend(QStringLiteral(":extend"));
    static const QIcon shink(QStringLiteral(":shink"));
    return expanded ? extend : shink;
}

const char* const kHeaderStyle = "QHeaderView::section {background-color:qlineargradient(spread:pad,"
                                 "x1:0, y1:1, x2:1, y2:0, stop:0 rgba(0, 0, 0, 0),"
                                 " stop:1 rgba(0, 0, 0, 0));padding-left: 4px;border: 0px solid #6c6c6c;}";
// In the table this holds a contact id or a SIM position; in the tree, a group id.
constexpr int IdRole = Qt::UserRole + 1;
constexpr int NameRole = Qt::UserRole + 2; // a group node's name: the text before "(" may be part of it
// Names listed in the question before a delete; more are counted.
constexpr int ListedNames = 10;
// TreeWidth and PanelWidth are fixed; layoutContent gives the middle column what is left.
constexpr int TreeWidth = 170;
constexpr int PanelWidth = 210;
// Two rows: the buttons, then the search field with its button (one row left the field no room).
constexpr int HeadHeight = 66;

int langId()
{
    const AppSettings* settings = appSettings();
    // Without settings, the simplified-language id is used for card result texts.
    return settings ? settings->LangID : LangSimplified;
}

void info(QWidget* parent, Lang title, Lang text)
{
    MessageBox::information(parent, langText(title), langText(text));
}

} // namespace

d_phone::d_phone(QWidget* parent, const QString& databasePath)
    : FramedWindow(langText(Lang::PhoneBook), QStringLiteral(":settingBack"), parent), m_store(databasePath),
      m_databasePath(databasePath)
{
    setObjectName(QStringLiteral("d_phone"));
    // The vCard export asks for its path through this member; the CSV export calls QFileDialog
    // directly.
    m_askSaveFile = [](QWidget* parent, const QString& title, const QString& filter) {
        return QFileDialog::getSaveFileName(parent, title, QDir::homePath(), filter);
    };
    // Every widget must exist before layoutContent places it and refresh fills it.
    buildTree();
    buildHead();
    buildTable();
    buildPanel();
    layoutContent(false);
    setPanelMode(PanelMode::View);
    refresh();
    // Nothing is ticked at start, so the actions needing ticked rows begin disabled.
    m_edit->setEnabled(false);
    m_delete->setEnabled(false);
    m_csv->setEnabled(false);
}

// ---- Construction ----

void d_phone::buildTree()
{
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("leftPanel"));
    m_tree->setAccessibleName(langText(Lang::PhoneBook));
    m_tree->setHeaderHidden(true);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tree, &QTreeWidget::clicked, this, &d_phone::on_leftPanel_clicked);
    connect(m_tree, &QTreeWidget::customContextMenuRequested, this, &d_phone::on_leftPanel_customContextMenuRequested);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, &d_phone::on_leftPanel_itemDoubleClicked);
}

QPushButton* d_phone::addButton(QWidget* parent, const char* name, Lang tip, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(langText(tip));
    button->setAccessibleName(langText(tip));
    return button;
}

void d_phone::buildHead()
{
    m_head = new QWidget(this);
    m_head->setObjectName(QStringLiteral("centerHeadPanel"));
    auto* rows = new QVBoxLayout(m_head);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);
    auto* row = new QHBoxLayout;
    auto* searchRow = new QHBoxLayout;
    rows->addLayout(row);
    rows->addLayout(searchRow);
    m_add = addButton(m_head, "addBtn", Lang::AddContact, langText(Lang::Add2));
    m_edit = addButton(m_head, "editBtn", Lang::EditContact, langText(Lang::Edit));
    m_delete = addButton(m_head, "deleteBtn", Lang::DeleteContact, langText(Lang::Delete));
    m_resh = addButton(m_head, "reshBtn", Lang::ReloadContacts, QStringLiteral("↻"));
    m_import = addButton(m_head, "outimportBtn", Lang::ImportFromAddressBook, QStringLiteral("⇩"));
    m_csv = addButton(m_head, "outCSVBtn", Lang::OutputToLocal, QStringLiteral("CSV"));
    m_vcard = addButton(m_head, "outVCardBtn", Lang::ExportVCard, QStringLiteral("vCard"));
    // The vCard button opens a menu: ticked rows (enabled by updateButtons) or every contact.
    auto* vcardMenu = new QMenu(m_vcard);
    vcardMenu->setObjectName(QStringLiteral("vcardMenu"));
    m_vcardTicked = vcardMenu->addAction(langText(Lang::ExportVCardTicked), this, &d_phone::exportTickedAsVCard);
    m_vcardTicked->setObjectName(QStringLiteral("exportTickedVCard"));
    m_vcardTicked->setEnabled(false);
    vcardMenu->addAction(langText(Lang::ExportVCardAll), this, &d_phone::exportAllAsVCard)
        ->setObjectName(QStringLiteral("exportAllVCard"));
    m_vcard->setMenu(vcardMenu);
    m_serchBox = new QLineEdit(m_head);
    m_serchBox->setObjectName(QStringLiteral("serchBox"));
    m_serchBox->setToolTip(langText(Lang::InputNameOrPhoneNumber));
    m_serchBox->setPlaceholderText(langText(Lang::InputNameOrPhoneNumber));
    m_serch = addButton(m_head, "serchBtn", Lang::Serch, langText(Lang::Serch2));
    for (QPushButton* b : {m_add, m_edit, m_delete, m_resh, m_import, m_csv, m_vcard})
        row->addWidget(b);
    searchRow->addWidget(m_serchBox, 1);
    searchRow->addWidget(m_serch);
    m_simProgress = new QProgressBar(this);
    m_simProgress->setObjectName(QStringLiteral("simProgress"));
    // Range (0,0) makes the bar run without a value; runOnCard shows and hides it.
    m_simProgress->setRange(0, 0);
    m_simProgress->setFormat(langText(Lang::SimReading));
    m_simProgress->setTextVisible(true);
    m_simProgress->hide();
    connect(m_add, &QPushButton::clicked, this, &d_phone::on_addBtn_clicked);
    connect(m_edit, &QPushButton::clicked, this, &d_phone::on_editBtn_clicked);
    connect(m_delete, &QPushButton::clicked, this, &d_phone::on_deleteBtn_clicked);
    connect(m_resh, &QPushButton::clicked, this, &d_phone::on_reshBtn_clicked);
    connect(m_import, &QPushButton::clicked, this, &d_phone::on_outimportBtn_clicked);
    connect(m_csv, &QPushButton::clicked, this, &d_phone::on_outCSVBtn_clicked);
    connect(m_serch, &QPushButton::clicked, this, &d_phone::on_serchBtn_clicked);
    connect(m_serchBox, &QLineEdit::returnPressed, this, &d_phone::on_serchBtn_clicked);
}

void d_phone::buildTable()
{
    m_table = new QTableWidget(this);
    m_table->setObjectName(QStringLiteral("centerWidget"));
    m_table->setAccessibleName(langText(Lang::Name));
    m_table->setShowGrid(false);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(30);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    m_table->horizontalHeader()->setStyleSheet(QLatin1String(kHeaderStyle));
    m_table->horizontalHeader()->setStretchLastSection(true);
    connect(m_table, &QTableWidget::clicked, this, &d_phone::on_centerWidget_clicked);
    connect(m_table, &QTableWidget::customContextMenuRequested, this,
            &d_phone::on_centerWidget_customContextMenuRequested);
    // Ticking a box directly counts as much as clicking its row.
    connect(m_table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (item->column() == 0)
            updateButtons();
    });
}

void d_phone::buildPanel()
{
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("rightPanel"));
    auto* grid = new QGridLayout(m_panel);
    const auto field = [this, grid](const char* labName, Lang text, const char* txtName, QLabel** lab,
                                    QLineEdit** txt) {
        // Each field goes onto the next free grid row, label left and edit right.
        const int row = grid->rowCount();
        *lab = new QLabel(langText(text), m_panel);
        (*lab)->setObjectName(QLatin1String(labName));
        *txt = new QLineEdit(m_panel);
        (*txt)->setObjectName(QLatin1String(txtName));
        (*txt)->setAccessibleName(langText(text));
        grid->addWidget(*lab, row, 0);
        grid->addWidget(*txt, row, 1);
    };
    field("nameLab", Lang::Name, "nameTxt", &m_nameLab, &m_nameTxt);
    field("numberLab", Lang::Number, "numberTxt", &m_numberLab, &m_numberTxt);
    field("phoneLab", Lang::OfficePhone, "phoneTxt", &m_phoneLab, &m_phoneTxt);
    field("homeLab", Lang::HomePhone, "homeTxt", &m_homeLab, &m_homeTxt);
    field("emailLab", Lang::Email, "emailTxt", &m_emailLab, &m_emailTxt);
    m_groupLab = new QLabel(langText(Lang::Group), m_panel);
    m_groupLab->setObjectName(QStringLiteral("groupLab"));
    m_group = new QComboBox(m_panel);
    m_group->setObjectName(QStringLiteral("group"));
    const int row = grid->rowCount();
    grid->addWidget(m_groupLab, row, 0);
    grid->addWidget(m_group, row, 1);
    m_save = addButton(m_panel, "saveBtn", Lang::Save, langText(Lang::Save));
    m_cancel = addButton(m_panel, "cancelBtn", Lang::Cancel, langText(Lang::Cancel));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_save);
    buttons->addWidget(m_cancel);
    // Save/Cancel sit below the group row; the stretch row under them pushes everything up.
    grid->addLayout(buttons, row + 1, 1);
    grid->setRowStretch(row + 2, 1);
    connect(m_save, &QPushButton::clicked, this, &d_phone::on_saveBtn_clicked);
    connect(m_cancel, &QPushButton::clicked, this, &d_phone::on_cancelBtn_clicked);
}

void d_phone::layoutContent(bool)
{
    // Example: a content area 900 wide gives the tree 170, the panel 210 and the middle
    // 900-170-210-12 = 508, starting 6 px right of the tree. The head is 60 tall; the table starts
    // 66 down, and the progress bar covers its bottom 24 px.
    const QRect area = contentRect();
    m_tree->setGeometry(area.left(), area.top(), TreeWidth, area.height());
    const int middle = area.left() + TreeWidth + 6;
    const int middleWidth = area.width() - TreeWidth - PanelWidth - 12;
    m_head->setGeometry(middle, area.top(), middleWidth, HeadHeight - 6);
    m_table->setGeometry(middle, area.top() + HeadHeight, middleWidth, area.height() - HeadHeight);
    m_simProgress->setGeometry(middle, area.bottom() - 24, middleWidth, 22);
    m_panel->setGeometry(area.right() - PanelWidth, area.top(), PanelWidth, area.height());
}

// ---- Tree and table ----

bool d_phone::openStore()
{
    // Opening is retried on every call until it works; a failure is logged and callers fall back
    // to empty lists.
    if (m_store.isOpen() || m_store.open())
        return true;
    writeLog(QStringLiteral("phone book: ") + m_store.lastError());
    return false;
}

QString d_phone::nodeName(const QTreeWidgetItem* item) const
{
    if (!item)
        return QString();
    const QVariant name = item->data(0, NameRole);
    // Without NameRole the text before "(" is used: "Work(3)" gives "Work".
    return name.isValid() ? name.toString() : item->text(0).section(QLatin1Char('('), 0, 0);
}

bool d_phone::isLocalNode(const QTreeWidgetItem* item) const
{
    // The Local node is recognized by its localized label.
    return item && nodeName(item) == langText(Lang::Local);
}

bool d_phone::isSimNode(const QTreeWidgetItem* item)
{
    // Only a top-level item whose text begins with "SIM" is the SIM node.
    return item && !item->parent() && item->text(0).startsWith(QLatin1String("SIM"));
}

void d_phone::refresh()
{
    m_tree->clear();
    if (!openStore()) {
        // With the store unavailable the table keeps only its blank row and m_node is left as it
        // was.
        prepareTable(0);
        return;
    }
    auto* local = new QTreeWidgetItem;
    // Stays the Local node unless a group matching m_nodeGroup or the SIM node is found below.
    QTreeWidgetItem* current = local;
    const QList<ContactGroup> groups = m_store.groups();
    const QHash<qint64, int> counts = m_store.memberCounts();
    for (const ContactGroup& group : groups) {
        auto* child = new QTreeWidgetItem(local);
        // Label "name(count)": group "Work" with 3 members shows "Work(3)"; a group absent from
        // counts shows 0.
        child->setText(0, QStringLiteral("%1(%2)").arg(group.name).arg(counts.value(group.id)));
        child->setData(0, IdRole, group.id);
        child->setData(0, NameRole, group.name);
        child->setIcon(0, userIcon());
        if (m_node == Node::Group && group.id == m_nodeGroup)
            current = child;
    }
    local->setText(0, QStringLiteral("%1(%2)").arg(langText(Lang::Local)).arg(m_store.contactCount()));
    local->setIcon(0, nodeIcon(m_localExpanded));
    local->setBackground(0, QColor(100, 100, 100));
    local->setForeground(0, Qt::white);
    m_tree->addTopLevelItem(local);
    local->setExpanded(true);
    if (m_simShown) {
        auto* sim = new QTreeWidgetItem(m_tree);
        sim->setText(0, QStringLiteral("SIM(%1)").arg(m_sim.entries.size()));
        sim->setIcon(0, nodeIcon(m_simExpanded));
        if (m_node == Node::Sim)
            current = sim;
    }
    // No match found: the shown node falls back to Local.
    if (current == local)
        m_node = Node::Local; // the group or the SIM that was shown is gone
    m_tree->setCurrentItem(current);
    showNode();
}

// The table lists what the store (or the SIM) holds for the node shown.
void d_phone::showNode()
{
    switch (m_node) {
    case Node::Sim:
        fillSimTable();
        break;
    case Node::Group:
        fillTable(openStore() ? m_store.groupContactList(m_nodeGroup) : QList<Contact>{});
        break;
    case Node::Local:
        fillTable(openStore() ? m_store.contactList() : QList<Contact>{});
        break;
    }
}

// With `keepItems` the cells of the rows that stay keep their items for fillTable to set again: deleting and
// making anew three items per contact costs more than the rest of a refresh of thousands of contacts.
void d_phone::prepareTable(int rows, bool keepItems)
{
    // keepItems only clears the selection so fillTable can reuse items; otherwise clear() drops
    // items and headers, both set again below.
    if (keepItems)
        m_table->selectionModel()->clear();
    else
        m_table->clear();
    m_table->clearSpans();
    m_table->setColumnCount(3);
    m_table->setHorizontalHeaderLabels({QString(), langText(Lang::Name), langText(Lang::Number)});
    m_table->setColumnWidth(0, 20);
    m_table->setColumnWidth(1, 150);
    // Example: 5 rows kept, now 3 contacts: setRowCount(4) drops rows 4 and 5, and the loop
    // empties row 3, which still held a contact.
    m_table->setRowCount(rows + 1); // one empty row after the last entry
    for (int column = 0; column < m_table->columnCount(); ++column)
        delete m_table->takeItem(rows, column);
    // Counts real entries only, so loops and menus can skip the blank row.
    m_shownRows = rows;
}

void d_phone::fillTable(const QList<Contact>& contacts)
{
    // Keeps itemChanged from calling updateButtons once per tick set below.
    QSignalBlocker block(m_table);
    // A contact row's items hold nothing but what setContactRow sets; the SIM's may hold a notice.
    const bool keepItems = !m_tableShowsSim;
    m_tableShowsSim = false;
    m_table->setUpdatesEnabled(false);
    prepareTable(static_cast<int>(contacts.size()), keepItems);
    {
        // A change signal for each of the thousands of cells set below would only have the view look at a
        // cell that the repaint after setUpdatesEnabled(true) paints anyway.
        QSignalBlocker quiet(m_table->model());
        for (int row = 0; row < contacts.size(); ++row)
            setContactRow(row, contacts[row]);
    }
    m_table->setUpdatesEnabled(true);
}

// The cell's item, made when the cell has none.
QTableWidgetItem* d_phone::cell(int row, int column)
{
    QTableWidgetItem* item = m_table->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        m_table->setItem(row, column, item);
    }
    return item;
}

// An item that already shows the same text, number and tick is left as it is.
void d_phone::setContactRow(int row, const Contact& contact)
{
    // Every row starts unticked, so any refill drops the ticks.
    cell(row, 0)->setCheckState(Qt::Unchecked);
    QTableWidgetItem* name = cell(row, 1);
    name->setText(contact.name);
    // rowId reads this id for deletes, edits, copies and exports.
    name->setData(IdRole, contact.id);
    cell(row, 2)->setText(contact.mobile);
}

void d_phone::fillSimTable()
{
    QSignalBlocker block(m_table);
    prepareTable(static_cast<int>(m_sim.entries.size()));
    // Set after filling starts so the next fillTable knows to clear the SIM's items.
    m_tableShowsSim = true;
    for (int row = 0; row < m_sim.entries.size(); ++row) {
        auto* check = new QTableWidgetItem;
        check->setCheckState(Qt::Unchecked);
        m_table->setItem(row, 0, check);
        auto* name = new QTableWidgetItem(m_sim.entries[row].name);
        // The SIM position, not an index, is what deleteSimEntry needs.
        name->setData(IdRole, m_sim.entries[row].position);
        m_table->setItem(row, 1, name);
        m_table->setItem(row, 2, new QTableWidgetItem(m_sim.entries[row].number));
    }
    // A failed read puts its text in row 0 across all three columns; with only ItemIsEnabled it
    // cannot be selected or ticked.
    if (m_simReadResult != 0) {
        // Why the SIM shows nothing: the card refused, or its road (ModemManager) does not offer the SIM book.
        auto* why = new QTableWidgetItem(devResultText(m_simReadResult, langId()));
        why->setFlags(Qt::ItemIsEnabled);
        why->setToolTip(why->text());
        m_table->setSpan(0, 0, 1, 3);
        m_table->setItem(0, 0, why);
        m_table->resizeRowToContents(0);
    }
}

QList<int> d_phone::checkedRows() const
{
    QList<int> rows;
    // The blank row past m_shownRows is never counted.
    for (int row = 0; row < m_shownRows; ++row) {
        const QTableWidgetItem* check = m_table->item(row, 0);
        if (check && check->checkState() == Qt::Checked)
            rows.append(row);
    }
    return rows;
}

qint64 d_phone::rowId(int row) const
{
    const QTableWidgetItem* item = m_table->item(row, 1);
    // 0 when the row has no name item.
    return item ? item->data(IdRole).toLongLong() : 0;
}

QString d_phone::rowName(int row) const
{
    const QTableWidgetItem* item = m_table->item(row, 1);
    return item ? item->text() : QString();
}

void d_phone::updateButtons()
{
    const bool any = !checkedRows().isEmpty();
    if (any)
        writeLog(LogLevel::Debug, QStringLiteral("checkstate = 2"));
    for (QPushButton* b : {m_edit, m_delete, m_csv})
        b->setEnabled(any && m_add->isEnabled());
    m_vcardTicked->setEnabled(any);
    // A SIM entry is written whole at its place; the panel edits contacts of the phone book only.
    if (m_tableShowsSim)
        m_edit->setEnabled(false);
}

void d_phone::d_resh()
{
    refresh();
}

// Reads the phone book and, with a card there, the SIM again.
void d_phone::on_reshBtn_clicked()
{
    d_resh();
    // The SIM is read again only with a card present and no card job running.
    if (m_simShown && !m_simBusy)
        readSim();
}

void d_phone::on_leftPanel_clicked(const QModelIndex& index)
{
    writeLog(LogLevel::Debug, QStringLiteral("ON_LEFTPANEL_CLICKED"));
    const QTreeWidgetItem* item = m_tree->currentItem();
    if (!index.isValid() || !item)
        return;
    if (isSimNode(item)) {
        writeLog(LogLevel::Debug, QStringLiteral("leftpanel == SIM %1").arg(m_sim.entries.size()));
        m_node = Node::Sim;
    } else if (isLocalNode(item)) {
        m_node = Node::Local;
    } else {
        m_node = Node::Group;
        // A group node keeps its id in IdRole; showNode lists that group.
        m_nodeGroup = item->data(0, IdRole).toLongLong();
    }
    showNode();
    updateButtons();
}

void d_phone::on_centerWidget_clicked(const QModelIndex& index)
{
    // index.data() is the display text, so clicks on the tick column and on the blank row are
    // ignored.
    if (!index.isValid() || index.data().toString().isEmpty())
        return; // the check-box column and the empty last row
    const int row = index.row();
    writeLog(LogLevel::Debug, QStringLiteral("into centerwidgetclicked"));
    writeLog(LogLevel::Debug, QStringLiteral("index row = %1").arg(row));
    QTableWidgetItem* check = m_table->item(row, 0);
    // Clicking a row toggles its tick, as clicking the box does.
    if (check)
        check->setCheckState(check->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    if (m_tableShowsSim) {
        m_nameTxt->setText(rowName(row));
        m_numberTxt->setText(m_table->item(row, 2) ? m_table->item(row, 2)->text() : QString());
        for (QLineEdit* e : {m_phoneTxt, m_homeTxt, m_emailTxt})
            e->clear();
        m_group->clear();
        // SIM entries have no groups and no contact id, so -1 and 0 mark that nothing of the store
        // is being edited.
        m_shownGroup = -1;
        m_editingId = 0;
    } else if (const auto contact = openStore() ? m_store.contactById(rowId(row)) : std::nullopt) {
        m_editingId = contact->id;
        m_nameTxt->setText(contact->name);
        m_numberTxt->setText(contact->mobile);
        m_phoneTxt->setText(contact->office);
        m_homeTxt->setText(contact->home);
        m_emailTxt->setText(contact->email);
        const QList<qint64> groups = m_store.groupIdsOfContact(contact->id);
        // The choice shows the contact's first group only; other groups are kept unless save sees
        // another choice.
        fillGroupChoice(groups.isEmpty() ? std::nullopt : std::optional<qint64>(groups.first()));
    }
    updateButtons();
}

// ---- Edit panel ----

void d_phone::setPanelMode(PanelMode mode)
{
    const bool editing = mode != PanelMode::View;
    m_save->setVisible(editing);
    m_cancel->setVisible(editing);
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_nameTxt, m_numberTxt, m_phoneTxt, m_homeTxt, m_emailTxt, m_nameLab,
                                         m_numberLab, m_phoneLab, m_homeLab, m_emailLab, m_group, m_groupLab}) {
        w->show();
        w->setEnabled(editing);
    }
    // Only New clears the fields; Edit keeps what the last row click filled in.
    if (mode != PanelMode::New)
        return;
    for (QLineEdit* e : {m_nameTxt, m_numberTxt, m_phoneTxt, m_homeTxt, m_emailTxt})
        e->clear();
    fillGroupChoice(std::nullopt);
    // A SIM entry holds a name and a number, nothing else.
    if (m_addingToSim) {
        for (QWidget* w : std::initializer_list<QWidget*>{m_phoneTxt, m_homeTxt, m_emailTxt, m_phoneLab, m_homeLab,
                                                          m_emailLab, m_group, m_groupLab})
            w->hide();
    }
}

// Every group, then the choice of none; `selected` (or none) is chosen.
void d_phone::fillGroupChoice(std::optional<qint64> selected)
{
    // The Ungrouped entry has no data, so chosenGroup gives nullopt for it; a missing or unknown
    // `selected` picks it.
    m_group->clear();
    if (openStore()) {
        for (const ContactGroup& g : m_store.groups())
            m_group->addItem(g.name, g.id);
    }
    m_group->addItem(langText(Lang::Ungrouped));
    const int index = selected ? m_group->findData(*selected) : -1;
    m_group->setCurrentIndex(index >= 0 ? index : m_group->count() - 1);
    // Remembered so save can tell whether the user changed the group.
    m_shownGroup = m_group->currentIndex();
}

std::optional<qint64> d_phone::chosenGroup() const
{
    const QVariant id = m_group->currentData();
    return id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::nullopt;
}

void d_phone::setBrowseEnabled(bool enabled)
{
    for (QWidget* w : std::initializer_list<QWidget*>{m_table, m_add, m_edit, m_delete, m_serchBox, m_serch, m_csv,
                                                      m_vcard, m_import, m_resh})
        w->setEnabled(enabled);
}

void d_phone::on_addBtn_clicked()
{
    m_editing = false;
    // Under the SIM node a new entry goes onto the SIM.
    m_addingToSim = m_tableShowsSim;
    if (m_addingToSim && m_simBusy)
        return void(MessageBox::information(this, langText(Lang::NoticeTitle), langText(Lang::SimBusy)));
    // A capacity of 0 skips the check. With capacity 250 and 250 entries, SimFull is shown.
    if (m_addingToSim && m_sim.capacity > 0 && m_sim.entries.size() >= m_sim.capacity)
        return void(
            MessageBox::information(this, langText(Lang::NoticeTitle), langText(Lang::SimFull).arg(m_sim.capacity)));
    setPanelMode(PanelMode::Edit);
    // New keeps the fields enabled, clears them, and hides the fields a SIM entry lacks when
    // adding to the SIM.
    setPanelMode(PanelMode::New);
    // The table and head are locked so the rows cannot change under the open panel.
    setBrowseEnabled(false);
}

void d_phone::addNumber(const QString& number)
{
    // A number kept from a message goes into the phone book, whatever node was shown last.
    if (m_tableShowsSim) {
        // refresh() makes fillTable reset m_tableShowsSim before on_addBtn_clicked reads it.
        m_node = Node::Local;
        refresh();
    }
    on_addBtn_clicked();
    m_numberTxt->setText(number);
    m_nameTxt->setFocus();
}

void d_phone::on_editBtn_clicked()
{
    m_editing = true;
    m_addingToSim = false;
    setPanelMode(PanelMode::Edit);
    setBrowseEnabled(false);
}

void d_phone::on_cancelBtn_clicked()
{
    m_addingToSim = false;
    setPanelMode(PanelMode::View);
    setBrowseEnabled(true);
    updateButtons();
}

void d_phone::on_saveBtn_clicked()
{
    if (m_nameTxt->text().isEmpty())
        return info(this, Lang::WarningTitle, Lang::NameEmpty);
    if (m_numberTxt->text().isEmpty())
        return info(this, Lang::WarningTitle, Lang::MobileEmpty);
    // Only new entries go to the SIM; editing always targets the store.
    if (!m_editing && m_addingToSim)
        return saveToSim();
    if (!openStore()) {
        MessageBox::information(this, langText(Lang::NoticeTitle),
                                langText(Lang::PhoneBookUnavailable).arg(m_store.lastError()));
        return;
    }
    const Contact contact{
        m_editingId, m_nameTxt->text(), m_numberTxt->text(), m_phoneTxt->text(), m_homeTxt->text(), m_emailTxt->text(),
        {}};
    // The group is the one chosen by its id (ids need not run 1, 2, 3 in list order), if it still exists.
    const auto groupId = chosenGroup();
    // Ungrouped (nullopt) counts as present; a chosen group deleted meanwhile does not.
    const bool groupThere = !groupId || m_store.groupById(*groupId);
    if (!m_editing) {
        // A new contact whose name already exists is refused.
        if (m_store.nameExists(contact.name))
            return info(this, Lang::NoticeTitle, Lang::ContactExists);
        // A missing group skips addContact and reports the add as failed.
        const bool ok = groupThere && m_store.addContact(contact, groupId);
        ok ? info(this, Lang::SuccessTitle, Lang::ContactAdded) : info(this, Lang::NoticeTitle, Lang::ContactAddFailed);
    } else {
        // A contact in several groups keeps them unless another group is chosen for it.
        const bool regroup = m_group->currentIndex() != m_shownGroup;
        // The group is changed only after the update succeeded.
        const bool ok = m_store.updateContact(contact) &&
                        (!regroup || (groupThere && m_store.setContactGroup(contact.id, groupId)));
        ok ? info(this, Lang::SuccessTitle, Lang::ContactChanged)
           : info(this, Lang::NoticeTitle, Lang::ContactChangeFailed);
    }
    refresh();
    setPanelMode(PanelMode::View);
    setBrowseEnabled(true);
    updateButtons();
}

// A new entry onto the SIM: a name the SIM cannot keep whole is cut only when the user agrees. The panel
// waits for the card; a refused entry stays in the panel to be corrected.
void d_phone::saveToSim()
{
    QString name = m_nameTxt->text();
    // simName cuts the name to the SIM's length; a difference means the SIM cannot keep it whole.
    const QString kept = simName(name, m_sim.nameLength);
    if (kept != name) {
        const auto answer = MessageBox::information(this, langText(Lang::WarningTitle),
                                                    langText(Lang::SimNameTooLong).arg(m_sim.nameLength).arg(kept),
                                                    QMessageBox::Yes | QMessageBox::No);
        if (answer != QMessageBox::Yes)
            return;
        name = kept;
    }
    // Checked after the question, since a card job may have started while it was open.
    if (m_simBusy)
        return void(MessageBox::information(this, langText(Lang::NoticeTitle), langText(Lang::SimBusy)));
    // The panel stays disabled until the card answers.
    m_panel->setEnabled(false);
    const QString number = m_numberTxt->text();
    // The card job gets copies of name and number, not the line edits.
    runOnCard([name, number] { return writeSimEntry(Card::instance(), name, number); },
              [this](int rc) {
                  m_panel->setEnabled(true);
                  // On failure the panel stays in New mode with the text kept for correction.
                  if (rc != 0) {
                      MessageBox::information(this, langText(Lang::NoticeTitle),
                                              langText(Lang::SimWriteFailed).arg(devResultText(rc, langId())));
                      return;
                  }
                  info(this, Lang::SuccessTitle, Lang::ContactAdded);
                  m_addingToSim = false;
                  setPanelMode(PanelMode::View);
                  setBrowseEnabled(true);
                  readSim();
              });
}

// ---- Delete, search, select all ----

// The names of the ticked rows, then how many more, asked about before anything is deleted.
bool d_phone::confirmDelete(const QList<int>& rows)
{
    QStringList names;
    // At most ten names are listed: 13 ticked rows give ten names and a line for 3 more.
    for (const int row : rows.first(std::min<qsizetype>(rows.size(), ListedNames)))
        names.append(rowName(row));
    if (rows.size() > ListedNames)
        names.append(langText(Lang::ContactsMoreNames).arg(rows.size() - ListedNames));
    const QString question =
        langText(Lang::ContactsDeleteAsk).arg(QString::number(rows.size()), names.join(QLatin1Char('\n')));
    return MessageBox::information(this, langText(Lang::WarningTitle), question, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

void d_phone::on_deleteBtn_clicked()
{
    const QList<int> rows = checkedRows();
    if (rows.isEmpty() || !confirmDelete(rows))
        return;
    if (m_tableShowsSim) {
        QList<int> positions;
        for (const int row : rows)
            positions.append(static_cast<int>(rowId(row)));
        // Shared between the card job and its callback, which reads the final count after the job
        // returns.
        auto failed = std::make_shared<int>(0);
        runOnCard(
            [positions, failed] {
                // Each entry by its own position: the SIM's positions have gaps, so row + 1 is not one.
                for (const int position : positions)
                    *failed += deleteSimEntry(Card::instance(), position) != 0 ? 1 : 0;
                return *failed;
            },
            [this, failed, total = static_cast<int>(positions.size())](int) {
                if (*failed == 0)
                    info(this, Lang::DoneTitle, Lang::Deleted);
                else
                    showResult(*failed, total - *failed, total);
                readSim();
            });
        return;
    }
    if (!openStore())
        return;
    int succeeded = 0;
    // Each delete is counted, and the result window is shown even when all succeed.
    for (const int row : rows)
        succeeded += m_store.deleteContact(rowId(row)) ? 1 : 0;
    refresh();
    showResult(static_cast<int>(rows.size()) - succeeded, succeeded, static_cast<int>(rows.size()));
}

void d_phone::on_serchBtn_clicked()
{
    // Replaces the table without changing m_node; the next refresh lists the node again.
    fillTable(openStore() ? m_store.search(m_serchBox->text()) : QList<Contact>{});
    updateButtons();
}

void d_phone::d_allA()
{
    {
        // Signals are blocked so updateButtons runs once after the loop, not per row.
        QSignalBlocker block(m_table);
        for (int row = 0; row < m_shownRows; ++row) {
            if (QTableWidgetItem* check = m_table->item(row, 0))
                check->setCheckState(m_selectAll ? Qt::Checked : Qt::Unchecked);
        }
    }
    // Flipped after use, so each call does the opposite of the last.
    m_selectAll = !m_selectAll;
    updateButtons();
}

void d_phone::showResult(int failed, int succeeded, int total)
{
    // The result window is a child of this window and shown without blocking.
    auto* result = new d_msg(this);
    result->setCounts(failed, succeeded, total);
    result->move(250, 150);
    result->show();
    result->raise();
}

// ---- Menus ----

void d_phone::on_centerWidget_customContextMenuRequested(const QPoint& pos)
{
    const QModelIndex index = m_table->indexAt(pos);
    // No menu on the blank row or outside the rows.
    if (!index.isValid() || index.row() >= m_shownRows)
        return;
    // A right-click also toggles the row's tick, as a left click does.
    if (QTableWidgetItem* check = m_table->item(index.row(), 0))
        check->setCheckState(check->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    // Built on first use and kept for later right-clicks.
    if (!m_tableMenu) {
        m_tableMenu = new QMenu(this);
        m_tableMenu->setObjectName(QStringLiteral("tableMenu"));
        const QIcon& icon = userIcon();
        m_tableMenu->addAction(icon, langText(Lang::SelectAll), this, &d_phone::d_allA);
        m_tableMenu->addSeparator();
        m_tableMenu->addAction(icon, langText(Lang::CopyToMenu), this, &d_phone::d_copyTo);
        m_tableMenu->addAction(icon, langText(Lang::MoveToMenu), this, &d_phone::d_movTo);
        m_tableMenu->addSeparator();
        // Messages are written in the message window; this entry leads nowhere yet, so it is shown disabled.
        m_tableMenu->addAction(icon, langText(Lang::SendMessageMenu))->setEnabled(false);
    }
    m_tableMenu->popup(m_table->viewport()->mapToGlobal(pos));
}

void d_phone::on_leftPanel_customContextMenuRequested(const QPoint& pos)
{
    const QTreeWidgetItem* item = m_tree->itemAt(pos);
    if (!item)
        return;
    m_tree->setCurrentItem(const_cast<QTreeWidgetItem*>(item));
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("treeMenu"));
    // The tree menu is made anew each time and deleted when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QIcon& icon = userIcon();
    QAction* add = menu->addAction(icon, langText(Lang::NewGroup), this, &d_phone::d_newG);
    menu->addSeparator();
    QAction* edit = menu->addAction(icon, langText(Lang::EditGroup), this, &d_phone::d_editG);
    menu->addSeparator();
    QAction* remove = menu->addAction(icon, langText(Lang::DeleteGroup), this, &d_phone::d_delteG);
    const bool local = isLocalNode(item);
    // New group only on Local; edit and delete only on group nodes.
    const bool group = !local && !isSimNode(item); // the SIM node is no group
    add->setEnabled(local);
    edit->setEnabled(group);
    remove->setEnabled(group);
    menu->popup(m_tree->viewport()->mapToGlobal(pos));
}

void d_phone::on_leftPanel_itemDoubleClicked(QTreeWidgetItem* item, int)
{
    if (isLocalNode(item)) {
        m_localExpanded = !m_localExpanded;
        item->setIcon(0, QIcon(m_localExpanded ? QStringLiteral(":extend") : QStringLiteral(":shink")));
        m_node = Node::Local;
        showNode();
    } else if (isSimNode(item)) {
        m_simExpanded = !m_simExpanded;
        item->setIcon(0, QIcon(m_simExpanded ? QStringLiteral(":extend") : QStringLiteral(":shink")));
    }
}

// ---- Groups ----

int d_phone::runGroupDialog(int mode, const QString& name, const QString& title, void (d_phone::*next)(const QString&))
{
    // The veil is deleted when it closes; d_newGroup's finish closes it along with the dialog.
    auto* veil = new unableWidget(this);
    veil->setAttribute(Qt::WA_DeleteOnClose);
    veil->show();
    d_newGroup dialog(veil, m_store, name, mode);
    dialog.setTitle(title);
    // Queued, so copyOrMove runs from the event loop instead of inside the dialog's Add handler.
    if (next)
        connect(&dialog, &d_newGroup::d_next, this, next, Qt::QueuedConnection);
    dialog.move(250, 150);
    const int result = dialog.exec();
    veil->close();
    return result;
}

void d_phone::d_newG()
{
    if (!openStore())
        return;
    runGroupDialog(d_newGroup::NewGroup, QString(), langText(Lang::NewGroup), nullptr);
    // Refreshed whatever the dialog's result, to list a group that was created.
    refresh();
}

void d_phone::d_editG()
{
    if (!openStore())
        return;
    // The current group's name is both the field's initial text and the name renameGroup looks up.
    runGroupDialog(d_newGroup::Rename, nodeName(m_tree->currentItem()), langText(Lang::EditGroup), nullptr);
    refresh();
}

void d_phone::d_delteG()
{
    const QString name = nodeName(m_tree->currentItem());
    const auto answer =
        MessageBox::information(this, langText(Lang::WarningTitle), langText(Lang::DeleteGroupAsk).arg(name),
                                QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes || !openStore())
        return;
    // The group is deleted by name.
    m_store.deleteGroup(name) ? info(this, Lang::SuccessTitle, Lang::Deleted)
                              : info(this, Lang::NoticeTitle, Lang::DeleteFailed);
    refresh();
}

void d_phone::d_copyTo()
{
    if (openStore())
        runGroupDialog(d_newGroup::Pick, QString(), langText(Lang::CopyToGroup), &d_phone::d_copyNext);
}

void d_phone::d_movTo()
{
    if (openStore())
        runGroupDialog(d_newGroup::Pick, QString(), langText(Lang::MoveToGroup), &d_phone::d_movNext);
}

void d_phone::d_copyNext(const QString& name)
{
    copyOrMove(name, false);
}

void d_phone::d_movNext(const QString& name)
{
    copyOrMove(name, true);
}

void d_phone::copyOrMove(const QString& name, bool move)
{
    if (!openStore())
        return;
    // Choosing "SIM" copies to the card when one is present and the table lists contacts of the
    // store.
    if (name == QLatin1String("SIM") && m_simShown && !m_tableShowsSim)
        return copyToSim(move);
    const auto groupId = m_store.groupIdByName(name);
    if (!groupId)
        return info(this, Lang::NoticeTitle, Lang::GroupMissing);
    if (m_tableShowsSim)
        return copyFromSim(*groupId, move);
    const QList<int> rows = checkedRows();
    int succeeded = 0;
    for (const int row : rows) {
        const qint64 id = rowId(row);
        // A move drops all the contact's memberships first, then adds the chosen group.
        if (move)
            m_store.dropMemberships(id);
        // A copy into a group the contact already belongs to counts as done; a move skips the
        // check because memberships were just dropped.
        const bool ok = (!move && m_store.isMember(id, *groupId)) || m_store.addMembership(id, *groupId);
        succeeded += ok ? 1 : 0;
    }
    refresh();
    showResult(static_cast<int>(rows.size()) - succeeded, succeeded, static_cast<int>(rows.size()));
}

// ---- The SIM ----

void d_phone::runOnCard(std::function<int()> job, std::function<void(int)> done)
{
    // m_simBusy makes add, save and refresh refuse card work; it is cleared before `done` so
    // `done` can start readSim.
    m_simBusy = true;
    m_simProgress->show();
    CardThread::instance().run(this, std::move(job), [this, done = std::move(done)](int result) {
        m_simBusy = false;
        m_simProgress->hide();
        done(result);
    });
}

void d_phone::setCardPresent(bool present)
{
    // Acts only on a change; the old SIM contents and read result are dropped either way.
    if (present == m_simShown)
        return;
    m_simShown = present;
    m_sim = SimBook();
    m_simReadResult = 0;
    if (present) {
        readSim();
        return;
    }
    // Card gone: refresh leaves out the SIM node, and a shown SIM falls back to Local.
    refresh();
}

void d_phone::readSim()
{
    // Shared so the job can fill the book and the callback can copy it.
    auto book = std::make_shared<SimBook>();
    runOnCard([book] { return readSimBook(Card::instance(), book.get()); },
              [this, book](int result) {
                  m_simReadResult = result;
                  // A failed read keeps the old m_sim; the table is redrawn only when the SIM is
                  // shown, to show the notice.
                  if (result != 0) {
                      writeLog(QStringLiteral("SIM phone book: read failed %1").arg(result));
                      if (m_node == Node::Sim)
                          showNode();
                      emit simUpdated(false);
                      return;
                  }
                  m_sim = *book;
                  // refresh updates the SIM node's count and, if shown, its table.
                  refresh();
                  emit simUpdated(true);
              });
}

// Local contacts onto the SIM, their names cut to what the SIM keeps after the user agreed to it.
void d_phone::copyToSim(bool move)
{
    QList<Contact> contacts;
    for (const int row : checkedRows()) {
        if (const auto c = m_store.contactById(rowId(row)))
            contacts.append(*c);
    }
    QStringList cut;
    for (const Contact& c : contacts) {
        // Names the SIM would shorten are collected so one question covers them all.
        if (simName(c.name, m_sim.nameLength) != c.name)
            cut.append(c.name);
    }
    if (!cut.isEmpty() &&
        MessageBox::information(this, langText(Lang::WarningTitle),
                                langText(Lang::SimNamesCut).arg(m_sim.nameLength).arg(cut.join(QLatin1Char('\n'))),
                                QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // Copied so the card job reads nothing of m_sim.
    const int length = m_sim.nameLength;
    auto written = std::make_shared<QList<qint64>>();
    auto lastError = std::make_shared<int>(0);
    runOnCard(
        [contacts, length, written, lastError] {
            // Each write stands alone: written ids are recorded and lastError keeps the last
            // failing code.
            for (const Contact& c : contacts) {
                const int rc = writeSimEntry(Card::instance(), simName(c.name, length), c.mobile);
                if (rc == 0)
                    written->append(c.id);
                else
                    *lastError = rc;
            }
            return *lastError;
        },
        [this, move, written, lastError, total = static_cast<int>(contacts.size())](int) {
            // A move takes the contacts out of their groups; they stay in the phone book.
            for (const qint64 id : std::as_const(*written)) {
                if (move)
                    m_store.dropMemberships(id);
            }
            if (*lastError != 0)
                MessageBox::information(this, langText(Lang::NoticeTitle),
                                        langText(Lang::SimWriteFailed).arg(devResultText(*lastError, langId())));
            showResult(total - static_cast<int>(written->size()), static_cast<int>(written->size()), total);
            readSim();
        });
}

// SIM entries into a local group as new contacts; a move then deletes them from the SIM.
void d_phone::copyFromSim(qint64 groupId, bool move)
{
    const QList<int> rows = checkedRows();
    QList<int> positions;
    int succeeded = 0;
    for (const int row : rows) {
        // A SIM row becomes a new contact with id 0 and only name and number.
        const Contact contact{0, rowName(row), m_table->item(row, 2)->text(), {}, {}, {}, {}};
        const auto existing = m_store.contactByName(contact.name);
        // A contact with the same name and number only gains the membership; otherwise addContact
        // is tried.
        const bool ok = existing && existing->mobile == contact.mobile
                            ? (m_store.isMember(existing->id, groupId) || m_store.addMembership(existing->id, groupId))
                            : m_store.addContact(contact, groupId);
        succeeded += ok ? 1 : 0;
        // On a move, only rows imported successfully are deleted from the SIM.
        if (ok && move)
            positions.append(static_cast<int>(rowId(row)));
    }
    refresh();
    showResult(static_cast<int>(rows.size()) - succeeded, succeeded, static_cast<int>(rows.size()));
    if (positions.isEmpty())
        return;
    runOnCard(
        [positions] {
            int failed = 0;
            for (const int position : positions)
                failed += deleteSimEntry(Card::instance(), position) != 0 ? 1 : 0;
            return failed;
        },
        [this](int) { readSim(); });
}

// ---- Import and export ----

// The import dialog closes when the contacts are in; the window then lists them and shows the counts on
// top of itself.
void d_phone::on_outimportBtn_clicked()
{
    auto* veil = new unableWidget(this);
    veil->setAttribute(Qt::WA_DeleteOnClose);
    veil->show();
    // The dialog is deleted right after exec; its destructor waits for an import still running.
    auto* dialog = new d_outimport(veil, m_databasePath);
    dialog->move(150, 50);
    dialog->exec();
    // Copied before the dialog is deleted.
    const std::optional<ImportOutcome> outcome = dialog->outcome();
    delete dialog;
    veil->close();
    // Refreshed even after a cancel.
    refresh();
    if (!outcome)
        return;
    // A database error is reported after the counts.
    showResult(outcome->counts.failed, outcome->counts.succeeded, outcome->counts.total);
    if (!outcome->databaseError.isEmpty())
        MessageBox::information(this, langText(Lang::NoticeTitle),
                                langText(Lang::ImportDatabaseFailed).arg(outcome->databaseError));
}

void d_phone::on_outCSVBtn_clicked()
{
    QString path =
        QFileDialog::getSaveFileName(this, langText(Lang::ExportCsv), QDir::homePath(), langText(Lang::CsvFilter));
    if (path.isEmpty())
        return;
    // A name typed without an extension gets the one the filter offers, so the file opens as a table.
    if (QFileInfo(path).suffix().isEmpty())
        path += QLatin1String(".csv");
    QList<Contact> contacts;
    const QList<int> rows = checkedRows();
    for (const int row : rows) {
        // SIM rows are exported with name and number only.
        if (m_tableShowsSim)
            contacts.append({0, rowName(row), m_table->item(row, 2)->text(), {}, {}, {}, {}});
        else if (const auto c = openStore() ? m_store.contactById(rowId(row)) : std::nullopt)
            contacts.append(*c);
    }
    QString error;
    if (!saveContactsCsv(path, contacts, &error)) {
        MessageBox::information(this, langText(Lang::NoticeTitle), langText(Lang::ExportWriteFailed).arg(path, error));
        return;
    }
    // With nothing ticked the file holds only the header; fewer contacts than ticked rows means
    // some ids were not found.
    if (rows.isEmpty())
        MessageBox::information(this, langText(Lang::NoticeTitle), langText(Lang::ExportHeaderOnly));
    else if (contacts.size() == rows.size())
        info(this, Lang::SuccessTitle, Lang::ExportDone);
    else
        info(this, Lang::NoticeTitle, Lang::ExportFailed);
}

// The ticked rows: a SIM entry is a name and a number; a contact of the phone book comes with its groups.
QList<ContactCard> d_phone::tickedCards()
{
    QList<ContactCard> cards;
    const QList<int> rows = checkedRows();
    for (const int row : rows) {
        if (m_tableShowsSim)
            cards.append(ContactCard{{0, rowName(row), m_table->item(row, 2)->text(), {}, {}, {}, {}}, {}});
        else if (const auto c = openStore() ? m_store.contactById(rowId(row)) : std::nullopt)
            cards.append(ContactCard{*c, m_store.groupNamesOfContact(c->id)});
    }
    return cards;
}

void d_phone::exportTickedAsVCard()
{
    exportVCard(tickedCards());
}

void d_phone::exportAllAsVCard()
{
    QList<ContactCard> cards;
    if (openStore()) {
        for (const Contact& c : m_store.contacts())
            cards.append(ContactCard{c, m_store.groupNamesOfContact(c.id)});
    }
    exportVCard(cards);
}

void d_phone::exportVCard(const QList<ContactCard>& cards)
{
    if (cards.isEmpty())
        return info(this, Lang::NoticeTitle, Lang::ExportNothing);
    // Asks through m_askSaveFile.
    QString path = m_askSaveFile(this, langText(Lang::ExportVCard), langText(Lang::VCardFilter));
    if (path.isEmpty())
        return;
    // Address books and phones know a vCard file by its extension.
    const QString suffix = QFileInfo(path).suffix().toLower();
    // Compared lowercased, so "book.VCF" is kept and "book.txt" becomes "book.txt.vcf".
    if (suffix != QLatin1String("vcf") && suffix != QLatin1String("vcard"))
        path += QLatin1String(".vcf");
    QString error;
    if (!saveContactsVCard(path, cards, &error)) {
        MessageBox::information(this, langText(Lang::NoticeTitle), langText(Lang::ExportWriteFailed).arg(path, error));
        return;
    }
    MessageBox::information(this, langText(Lang::SuccessTitle),
                            langText(Lang::ExportVCardDone).arg(QString::number(cards.size()), path));
}
