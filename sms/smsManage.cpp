#include "smsManage.h"

#include "AppSettings.h"
#include "Card.h"
#include "CardThread.h"
#include "DevResultText.h"
#include "Dlg_SendMsg.h"
#include "LangTable.h"
#include "Log.h"
#include "MessageBox.h"
#include "PhoneBookStore.h"
#include "ProcessState.h"
#include "ProxyModel.h"
#include "SafeSave.h"
#include "SmsCodes.h"
#include "SmsReceiver.h"
#include "StandardTableModel.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCompleter>
#include <QCursor>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr Lang kFolderTitles[SmsBox::Count] = {Lang::InBox,      Lang::SendBox,    Lang::DraftBox,
                                               Lang::CollectBox, Lang::DustbinBox, Lang::Reportbox};
const char* const kFolderIcons[SmsBox::Count] = {":/images/SMSInbox.ICO",    ":/images/SMSOutBox.ICO",
                                                 ":/images/SMSDRAFTBOX.ICO", ":/images/SMSFull.ico",
                                                 ":/images/SMSTrushBox.ICO", ":/images/SMSReports.ico"};

struct ActionEntry {
    const char* name;
    Lang text;
    bool onToolBar; // the tool bar's actions carry an icon
    QStyle::StandardPixmap icon;
};
const ActionEntry kActions[smsManage::ActionCount] = {
    {"newAcn", Lang::SmsNew, true, QStyle::SP_FileIcon},
    {"editAcn", Lang::Edit, false, QStyle::SP_FileDialogDetailedView},
    {"replyAcn", Lang::Replay, true, QStyle::SP_ArrowBack},
    {"forwardAcn", Lang::Forward, true, QStyle::SP_ArrowForward},
    {"saveNumberAcn", Lang::SmsSaveNumber, false, QStyle::SP_DialogSaveButton},
    {"deleteAcn", Lang::Delete2, true, QStyle::SP_TrashIcon},
    {"clearAcn", Lang::SmsClear, false, QStyle::SP_DialogResetButton},
    {"restoreAcn", Lang::SmsRestore, false, QStyle::SP_BrowserReload},
    {"findAcn", Lang::Serch2, true, QStyle::SP_FileDialogContentsView},
    {"exportSelectedAcn", Lang::SmsExportSelected, false, QStyle::SP_DriveFDIcon},
    {"exportAllAcn", Lang::OutAllSMS, true, QStyle::SP_DriveFDIcon},
    {"localAcn", Lang::Local, false, QStyle::SP_ComputerIcon},
    {"simAcn", Lang::SimCardMenu, false, QStyle::SP_DriveHDIcon},
};

// RFC 4180: a field holding a comma, a quote or a line break is quoted, its quotes doubled. A spreadsheet
// runs a cell that starts with =, +, - or @ as a formula (a sender can write "=HYPERLINK(...)"), so such
// a cell starts with ' to be read as text.
QString csvField(QString text)
{
    if (text.startsWith(u'=') || text.startsWith(u'+') || text.startsWith(u'-') || text.startsWith(u'@'))
        text.prepend(u'\'');
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\r')) &&
        !text.contains(QLatin1Char('\n')))
        return text;
    QString quoted = std::move(text);
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

int langId()
{
    const AppSettings* settings = appSettings();
    return settings ? settings->LangID : LangSimplified;
}

constexpr int TreeWidth = 190;
constexpr int PaneWidth = 160;

} // namespace

smsManage::smsManage(QWidget* parent, const QString& storePath, SmsReceiver* receiver)
    : FramedWindow(langText(Lang::ShortMessage), QStringLiteral(":/images/level2_bg.BMP"), parent), m_store(storePath)
{
    setObjectName(QStringLiteral("smsManage"));
    buildForm();
    m_local = new StandardTableModel(this);
    m_card = new StandardTableModel(this);
    if (!m_local->loadDB(m_store)) {
        writeLog(QStringLiteral("sms store: %1").arg(m_store.lastError()));
        // A data folder that takes no files was said once at start; the store cannot be there either.
        if (savingEnabled())
            MessageBox::information(nullptr, langText(Lang::ErrorTitle), langText(Lang::DatabaseOpenFailed),
                                    QMessageBox::Ok);
    }
    loadNames();
    m_local->setContactNames(&m_names);
    m_card->setContactNames(&m_names);
    m_filter = new ProxyModel(this);
    m_filter->setSourceModel(m_local);
    m_filter->setBox(QStringLiteral("0"));
    m_receiver = receiver;
    if (!m_receiver) {
        m_receiver = new SmsReceiver(storePath, this);
        connect(m_receiver, &SmsReceiver::looked, this, &smsManage::addArrivals);
    }
    buildActions();
    // A tick given or taken enables or disables the actions on ticked messages at once.
    for (StandardTableModel* model : {m_local, m_card})
        connect(model, &QAbstractItemModel::dataChanged, this, &smsManage::updateAcn);

    m_table->setModel(m_filter);
    m_table->setColumnHidden(4, true);
    m_table->setColumnHidden(5, true);
    m_table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    m_table->setColumnWidth(0, 70);
    m_table->setColumnWidth(1, 80);
    m_table->setColumnWidth(3, 130);
    connect(m_table, &QTableView::clicked, this, &smsManage::on_table_clicked);
    connect(m_table, &QTableView::customContextMenuRequested, this, &smsManage::on_table_customContextMenuRequested);
    connect(m_tree, &QTreeWidget::itemClicked, this, &smsManage::on_tree_itemClicked);
    connect(m_replayBtn, &QPushButton::clicked, this, &smsManage::on_pushButton_clicked);
    m_tree->topLevelItem(1)->setHidden(true);
    buildToolBars();
    layoutContent(false);
    updateTree();
    updateAcn();
}

smsManage::~smsManage() = default;

void smsManage::buildForm()
{
    m_body = new QWidget(this);
    m_tree = new QTreeWidget(m_body);
    m_tree->setObjectName(QStringLiteral("tree"));
    m_tree->setAccessibleName(langText(Lang::ShortMessage));
    m_tree->setHeaderHidden(true);
    m_tree->setStyleSheet(QStringLiteral("QTreeView::item{height: 20px;}"));
    m_tree->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_tree->setFixedWidth(TreeWidth);
    const QIcon branchIcon(QStringLiteral(":/images/SMSTreeMain.png"));
    auto* local = new QTreeWidgetItem(m_tree, {langText(Lang::Local)});
    local->setIcon(0, branchIcon);
    for (int box = 0; box < SmsBox::Count; ++box) {
        auto* child = new QTreeWidgetItem(local, {langText(kFolderTitles[box]) + QStringLiteral("(0)")});
        child->setIcon(0, QIcon(QLatin1String(kFolderIcons[box])));
    }
    auto* sim = new QTreeWidgetItem(m_tree, {langText(Lang::SimCardFolder)});
    sim->setIcon(0, branchIcon);
    for (int box = 0; box < 2; ++box) {
        auto* child = new QTreeWidgetItem(sim, {langText(kFolderTitles[box])});
        child->setIcon(0, QIcon(QLatin1String(kFolderIcons[box])));
    }
    m_tree->expandAll();

    m_table = new QTableView(m_body);
    m_table->setObjectName(QStringLiteral("table"));
    m_table->setAccessibleName(langText(Lang::Content));
    m_table->setAlternatingRowColors(true);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSortingEnabled(true);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);

    m_groupBox = new QGroupBox(m_body);
    m_groupBox->setObjectName(QStringLiteral("groupBox"));
    m_groupBox->setFixedWidth(PaneWidth);
    auto* pane = new QVBoxLayout(m_groupBox);
    m_picture = new QLabel(m_groupBox);
    m_picture->setObjectName(QStringLiteral("label"));
    m_picture->setPixmap(QIcon(QStringLiteral(":/images/user.png")).pixmap(64, 64));
    // What a message, its sender or the card says is shown as it is, never as rich text: a sender could
    // show pictures, hide text or make a page of tables that takes the window minutes to lay out.
    m_lbPhone = new QLabel(m_groupBox);
    m_lbPhone->setObjectName(QStringLiteral("lbPhone"));
    m_lbPhone->setTextFormat(Qt::PlainText);
    m_lbPhone->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_lbSmsText = new QLabel(m_groupBox);
    m_lbSmsText->setObjectName(QStringLiteral("lbSmsText"));
    m_lbSmsText->setTextFormat(Qt::PlainText);
    m_lbSmsText->setWordWrap(true);
    m_lbSmsText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_lbSmsText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_lbDateTime = new QLabel(m_groupBox);
    m_lbDateTime->setObjectName(QStringLiteral("lbDateTime"));
    m_lbDateTime->setTextFormat(Qt::PlainText);
    m_lbDateTime->setWordWrap(true);
    m_replayBtn = new QPushButton(langText(Lang::Replay), m_groupBox);
    m_replayBtn->setObjectName(QStringLiteral("replayBtn"));
    pane->addWidget(m_picture, 0, Qt::AlignHCenter);
    pane->addWidget(m_lbPhone);
    pane->addWidget(m_lbDateTime);
    pane->addWidget(m_lbSmsText, 1);
    pane->addWidget(m_replayBtn);
}

void smsManage::buildActions()
{
    m_menu = new QMenu;
    for (int i = 0; i < ActionCount; ++i) {
        const ActionEntry& entry = kActions[i];
        m_actions[i] = new QAction(langText(entry.text), this);
        m_actions[i]->setObjectName(QLatin1String(entry.name));
        if (entry.onToolBar)
            m_actions[i]->setIcon(style()->standardIcon(entry.icon));
    }
    for (Action a : {New, Edit, Reply, Forward})
        connect(m_actions[a], &QAction::triggered, this, &smsManage::sendSms);
    connect(m_actions[SaveNumber], &QAction::triggered, this, &smsManage::savePHone);
    connect(m_actions[Delete], &QAction::triggered, this, &smsManage::deleteSms);
    connect(m_actions[Clear], &QAction::triggered, this, &smsManage::clearAll);
    connect(m_actions[Restore], &QAction::triggered, this, &smsManage::revert);
    connect(m_actions[Find], &QAction::triggered, this, &smsManage::findPhone);
    connect(m_actions[ExportSelected], &QAction::triggered, this, &smsManage::outCSV);
    connect(m_actions[ExportAll], &QAction::triggered, this, &smsManage::outCSV);

    const QList<QList<Action>> groups = {
        {New, Edit}, {Reply, Forward}, {SaveNumber}, {Delete, Clear, Restore}, {Find}, {ExportSelected, ExportAll}};
    for (const QList<Action>& group : groups) {
        for (Action a : group)
            m_menu->addAction(m_actions[a]);
        m_menu->addSeparator();
    }
    const Lang subTitles[4] = {Lang::MoveToSub, Lang::MoveAllToSub, Lang::CopyToSub, Lang::CopyAllToSub};
    for (int i = 0; i < 4; ++i) {
        m_subMenus[i] = m_menu->addMenu(langText(subTitles[i]));
        // Each submenu has entries of its own: an action shared by several menus is reported by all of them.
        for (int target = 0; target < 2; ++target) {
            QAction* entry = i == 0 ? m_actions[target == 0 ? Local : SimCard]
                                    : new QAction(m_actions[target == 0 ? Local : SimCard]->text(), this);
            m_subActions[i][target] = entry;
            m_subMenus[i]->addAction(entry);
            connect(entry, &QAction::triggered, this,
                    [this, i, target] { moveChecked(target == 0, i == 1 || i == 3, i >= 2); });
        }
    }
    // Moves between the local folders; the report box holds only what the card reports.
    for (int i = 0; i < 2; ++i) {
        m_subMenus[i]->addSeparator();
        for (int box = 0; box < SmsBox::Count; ++box) {
            if (box == SmsBox::Report)
                continue;
            auto* entry = new QAction(langText(kFolderTitles[box]), this);
            entry->setObjectName(
                QStringLiteral("moveTo%1Acn%2").arg(i == 0 ? QString() : QStringLiteral("All")).arg(box));
            m_folderActions[i][box] = entry;
            m_subMenus[i]->addAction(entry);
            connect(entry, &QAction::triggered, this, [this, i, box] { moveToFolder(box, i == 1); });
        }
        connect(m_subMenus[i], &QMenu::aboutToShow, this, [this, i] { updateFolderEntries(i); });
    }
}

void smsManage::buildToolBars()
{
    m_upper = new QToolBar(m_body);
    m_upper->setObjectName(QStringLiteral("upperToolBar"));
    m_lower = new QToolBar(m_body);
    m_lower->setObjectName(QStringLiteral("lowerToolBar"));
    m_find = new QLineEdit(m_upper);
    m_find->setObjectName(QStringLiteral("findTxt"));
    m_find->setAccessibleName(langText(Lang::Serch2));
    m_find->setPlaceholderText(langText(Lang::SmsSearchHint));
    m_allFolders = new QCheckBox(langText(Lang::SmsAllFolders), m_upper);
    m_allFolders->setObjectName(QStringLiteral("allFoldersChk"));
    m_upper->addAction(m_actions[New]);
    m_upper->addAction(m_actions[Delete]);
    m_upper->addSeparator();
    m_upper->addWidget(m_find);
    m_upper->addAction(m_actions[Find]);
    m_upper->addWidget(m_allFolders);
    m_upper->addSeparator();
    m_upper->addAction(m_actions[ExportAll]);
    m_lower->addAction(m_actions[Reply]);
    m_lower->addAction(m_actions[Forward]);
    for (QToolBar* bar : {m_upper, m_lower}) {
        bar->setIconSize(QSize(22, 22));
        bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    connect(m_find, &QLineEdit::textChanged, this, &smsManage::updateAcn);
    connect(m_find, &QLineEdit::returnPressed, this, &smsManage::findPhone);
    // An emptied find box gives the folder back.
    connect(m_find, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.isEmpty())
            findPhone();
    });
    connect(m_allFolders, &QCheckBox::toggled, this, [this] {
        if (!m_find->text().isEmpty())
            findPhone();
    });
    QStringList numbers = m_local->phoneList;
    numbers.removeDuplicates();
    m_completer = new QCompleter(numbers, this);
    m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    m_find->setCompleter(m_completer);

    auto* row = new QHBoxLayout(m_body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addWidget(m_tree);
    auto* middle = new QVBoxLayout;
    middle->setSpacing(2);
    middle->addWidget(m_upper);
    middle->addWidget(m_table);
    middle->addWidget(m_lower);
    row->addLayout(middle, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(m_groupBox, 1);
    row->addLayout(right);
}

void smsManage::layoutContent(bool maximised)
{
    FramedWindow::layoutContent(maximised);
    if (m_body)
        m_body->setGeometry(contentRect());
}

int smsManage::unreadCount() const
{
    return m_local->count(SmsBox::Inbox, SmsState::Unread);
}

// The folder names carry their counts and the unread note, so they are written anew in the new language.
void smsManage::changeEvent(QEvent* event)
{
    FramedWindow::changeEvent(event);
    if (event->type() != QEvent::LanguageChange || !m_tree)
        return;
    m_tree->topLevelItem(0)->setText(0, langText(Lang::Local));
    QTreeWidgetItem* sim = m_tree->topLevelItem(1);
    sim->setText(0, langText(Lang::SimCardFolder));
    for (int box = 0; box < sim->childCount(); ++box)
        sim->child(box)->setText(0, langText(kFolderTitles[box]));
    updateTree();
}

void smsManage::updateTree()
{
    QTreeWidgetItem* local = m_tree->topLevelItem(0);
    for (int box = 0; box < SmsBox::Count; ++box) {
        QString title = langText(kFolderTitles[box]) + QStringLiteral("(%1)");
        title = title.arg(m_local->count(box));
        QTreeWidgetItem* child = local->child(box);
        if (box == SmsBox::Inbox) {
            const int unread = unreadCount();
            const QString unreadText = unread > 0 ? langText(Lang::SmsUnread).arg(unread) : QString();
            if (unread > 0)
                title += QLatin1Char(' ') + unreadText;
            child->setToolTip(0, unreadText);
            QFont font = child->font(0);
            font.setBold(unread > 0);
            child->setFont(0, font);
        }
        child->setText(0, title);
    }
}

StandardTableModel* smsManage::shownModel() const
{
    return m_localMode ? m_local : m_card;
}

int smsManage::sourceRow(const QModelIndex& proxyIndex) const
{
    const QModelIndex source = m_filter->mapToSource(proxyIndex);
    return source.isValid() ? source.row() : -1;
}

void smsManage::updateAcn()
{
    const bool ticked = !shownModel()->checkedList.isEmpty();
    for (Action a : {SaveNumber, Delete})
        m_actions[a]->setEnabled(ticked);
    // Reply and forward take the message in the detail pane: with none shown there is nothing to answer.
    const bool shown = m_shownRow >= 0;
    m_actions[Reply]->setEnabled(shown && !m_lbPhone->text().trimmed().isEmpty());
    m_actions[Forward]->setEnabled(shown);
    m_replayBtn->setEnabled(m_actions[Reply]->isEnabled());
    m_actions[Clear]->setEnabled(m_localMode && m_filter->rowCount() > 0);
    m_actions[Find]->setEnabled(!m_find->text().isEmpty());
    m_actions[Edit]->setEnabled(m_localMode && m_currentBox == SmsBox::Draft);
    m_actions[Restore]->setEnabled(m_localMode && m_currentBox == SmsBox::Dustbin);
    // Between the local store and the card's storage, either way; the card side only while a card is there.
    for (int i = 0; i < 4; ++i) {
        m_subMenus[i]->setEnabled(!m_localMode || m_simBranch);
        m_subActions[i][0]->setEnabled(!m_localMode);
        m_subActions[i][1]->setEnabled(m_localMode && m_simBranch);
    }
    // Move all to: weighed when its menu opens, not at every tick of a long list.
    updateFolderEntries(0);
    for (int i = 0; i < 2; ++i)
        m_subMenus[i]->setEnabled(m_subMenus[i]->isEnabled() || m_localMode);
}

// The local folders of a move submenu: where every message in question may go, the folder it is in aside.
void smsManage::updateFolderEntries(int submenu)
{
    const QList<int> rows = m_localMode ? targetRows(submenu == 1) : QList<int>();
    for (int box = 0; box < SmsBox::Count; ++box) {
        if (QAction* entry = m_folderActions[submenu][box])
            entry->setEnabled(m_localMode && !rows.isEmpty() && mayGoTo(box, rows));
    }
}

// Received messages belong in the inbox, sent and failed ones in the send box, unsent ones (failed) in the
// drafts; any message may be kept in the collect box or thrown in the dustbin. A message is never moved
// into the folder it is in.
bool smsManage::mayGoTo(int box, const QList<int>& rows) const
{
    const QString code = QString::number(box);
    for (const int row : rows) {
        if (m_local->text(row, 5) == code)
            return false;
        const int state = m_local->text(row, 4).toInt();
        const bool received = state == SmsState::Read || state == SmsState::Unread;
        const bool outgoing = state == SmsState::Sent || state == SmsState::Failed;
        if ((box == SmsBox::Inbox && !received) || (box == SmsBox::Send && !outgoing) ||
            (box == SmsBox::Draft && state != SmsState::Failed) || box == SmsBox::Report)
            return false;
    }
    return true;
}

void smsManage::moveToFolder(int box, bool all)
{
    const QList<int> rows = targetRows(all);
    if (!m_localMode || rows.isEmpty() || !mayGoTo(box, rows))
        return;
    QList<qint64> ids;
    for (const int row : rows) {
        if (const qint64 id = m_local->rowId(row))
            ids.append(id);
    }
    if (!m_store.setBox(ids, box)) {
        storeFailed();
        return;
    }
    for (const int row : rows)
        m_local->setText(row, 5, QString::number(box));
    if (!all)
        m_local->checkedList.clear();
    afterChange();
}

void smsManage::on_tree_itemClicked(QTreeWidgetItem* item, int)
{
    if (!item || !item->parent())
        return;
    const bool local = item->parent() == m_tree->topLevelItem(0);
    selectFolder(local, item->parent()->indexOfChild(item));
}

void smsManage::selectFolder(bool local, int box)
{
    m_localMode = local;
    m_currentBox = box;
    StandardTableModel* source = local ? m_local : m_card;
    if (m_filter->sourceModel() != source)
        m_filter->setSourceModel(source);
    m_filter->clearFilters();
    {
        const QSignalBlocker quiet(m_find);
        m_find->clear();
    }
    m_filter->setBox(QString::number(box));
    clearDetail();
    updateAcn();
}

// Where a sent message of the local store stands with its delivery report: delivered (with the time the
// report gives), awaited (the centre may still be trying), or given up; nothing when no report was asked for.
QString smsManage::deliveryText(const StandardTableModel* model, int row)
{
    const qint64 id = model->rowId(row);
    const std::optional<SmsRecord> sent = id && model == m_local ? m_store.byId(id) : std::nullopt;
    if (!sent || sent->state != SmsState::Sent)
        return {};
    switch (sent->delivery) {
    case SmsDelivery::Delivered:
        return sent->deliveredAt.isEmpty() ? langText(Lang::SmsDelivered)
                                           : langText(Lang::SmsDeliveredAt).arg(sent->deliveredAt);
    case SmsDelivery::Pending:
        return langText(Lang::SmsWaitingForReport);
    case SmsDelivery::Trying:
        return langText(Lang::SmsDeliveryPending);
    case SmsDelivery::Failed:
        return langText(Lang::SmsDeliveryFailed);
    default:
        // A report that came before the store kept its outcome says delivered, as it always did.
        return sent->reported ? langText(Lang::SmsDelivered) : QString();
    }
}

bool smsManage::showMessage(qint64 id)
{
    selectFolder(true, SmsBox::Inbox);
    for (int row = 0; row < m_filter->rowCount(); ++row) {
        const QModelIndex index = m_filter->index(row, 0);
        if (m_local->rowId(m_filter->mapToSource(index).row()) != id)
            continue;
        m_table->selectRow(row);
        on_table_clicked(index);
        return true;
    }
    return false;
}

void smsManage::on_table_clicked(const QModelIndex& index)
{
    const int row = sourceRow(index);
    if (row < 0)
        return;
    StandardTableModel* model = shownModel();
    m_shownRow = row;
    m_shownLocal = m_localMode;
    m_lbPhone->setText(model->text(row, 1));
    m_lbSmsText->setText(model->text(row, 2));
    QString time = model->text(row, 3);
    const QString delivery = deliveryText(model, row);
    if (!delivery.isEmpty())
        time += QLatin1Char('\n') + delivery;
    m_lbDateTime->setText(time);
    // Reading a message in the local store marks it read there too.
    if (m_localMode && model->text(row, 4) == QString::number(SmsState::Unread)) {
        const qint64 id = model->rowId(row);
        if (!id || m_store.setState(id, SmsState::Read)) {
            model->setText(row, 4, QString::number(SmsState::Read));
            updateTree();
            emit unreadChanged(unreadCount());
        }
    }
    updateAcn();
}

void smsManage::on_table_customContextMenuRequested(const QPoint&)
{
    updateAcn();
    m_menu->exec(QCursor::pos());
}

void smsManage::on_pushButton_clicked()
{
    if (m_actions[Reply]->isEnabled())
        runDialog(Reply);
}

void smsManage::sendSms()
{
    const auto* which = qobject_cast<QAction*>(sender());
    for (int a = 0; a < ActionCount; ++a) {
        // An action triggered while it was off (a shortcut, a stale menu) answers or passes on nothing.
        if (which == m_actions[a] && m_actions[a]->isEnabled())
            runDialog(static_cast<Action>(a));
    }
}

QString smsManage::runDialog(Action which)
{
    Dlg_SendMsg dialog(this, m_local, &m_store);
    dialog.setSimPresent(m_simBranch);
    connect(&dialog, &Dlg_SendMsg::storeChanged, this, &smsManage::afterChange);
    if (which == Reply)
        dialog.setReceivers({m_lbPhone->text()});
    else if (which == Forward)
        dialog.setForwardText(m_lbSmsText->text());
    else if (which == Edit) {
        dialog.setMessage(m_lbPhone->text(), m_lbSmsText->text());
        if (m_shownLocal && m_shownRow >= 0 && m_local->text(m_shownRow, 5) == QString::number(SmsBox::Draft))
            dialog.setDraft(m_local->rowId(m_shownRow));
    }
    dialog.exec();
    return dialog.windowTitle();
}

void smsManage::savePHone()
{
    QString number = m_lbPhone->text();
    const StandardTableModel* model = shownModel();
    if (number.isEmpty() && !model->checkedList.isEmpty() && model->checkedList.first().isValid())
        number = model->text(model->checkedList.first().row(), 1);
    if (!number.isEmpty())
        emit saveNumber(number);
}

void smsManage::storeFailed()
{
    MessageBox::information(this, langText(Lang::ErrorTitle), langText(Lang::SmsStoreFailed).arg(m_store.lastError()));
}

void smsManage::clearDetail()
{
    m_lbPhone->clear();
    m_lbSmsText->clear();
    m_lbDateTime->clear();
    m_shownRow = -1;
}

void smsManage::afterChange()
{
    clearDetail();
    m_filter->clearFilters();
    updateTree();
    if (m_find->text().isEmpty())
        m_filter->setBox(QString::number(m_currentBox));
    else
        findPhone(); // a search stays
    updateAcn();
    emit unreadChanged(unreadCount());
}

// Messages of the card: the ticked ones (or every one) are deleted from the card's storage on the card
// thread, every part by its own index.
static void deleteOnCard(QObject* context, const QList<CardMessage>& messages, const std::function<void(int)>& done)
{
    CardThread::instance().run(
        context,
        [messages] {
            for (const CardMessage& m : messages) {
                if (const int rc = Card::instance().deleteMessage(m))
                    return rc;
            }
            return 0;
        },
        done);
}

// The card's messages whose first part lies at one of `indexes`, as the last look at the card found them: each
// with the indexes of all its parts.
QList<CardMessage> smsManage::cardMessagesAt(const QList<int>& indexes) const
{
    QList<CardMessage> messages;
    for (const CardMessage& m : m_receiver->cardListing()) {
        if (indexes.contains(m.index()))
            messages.append(m);
    }
    return messages;
}

void smsManage::deleteSms()
{
    if (!m_localMode) {
        QList<int> indexes;
        for (const int row : targetRows(false))
            indexes.append(m_card->item(row, 0)->data(StandardTableModel::CardIndexRole).toInt());
        deleteOnCard(this, cardMessagesAt(indexes), [this](int rc) {
            if (rc != DEV_OK)
                MessageBox::information(this, langText(Lang::NoticeTitle),
                                        langText(Lang::SmsCardRefused).arg(devResultText(rc, langId())));
            m_receiver->checkAll();
        });
        m_card->checkedList.clear();
        updateAcn();
        return;
    }
    if (!m_local->deleteChecked(m_currentBox == SmsBox::Dustbin, &m_store))
        storeFailed();
    afterChange();
}

void smsManage::clearAll()
{
    const QString box = QString::number(m_currentBox);
    QList<int> rows;
    QList<qint64> ids;
    for (int row = m_local->rowCount() - 1; row >= 0; --row) {
        if (m_local->text(row, 5) != box)
            continue;
        rows.append(row);
        if (const qint64 id = m_local->rowId(row))
            ids.append(id);
    }
    const bool dustbin = m_currentBox == SmsBox::Dustbin;
    if (!(dustbin ? m_store.remove(ids) : m_store.setBox(ids, SmsBox::Dustbin))) {
        storeFailed();
        return;
    }
    for (const int row : std::as_const(rows)) {
        if (dustbin)
            m_local->removeRow(row);
        else
            m_local->setText(row, 5, QString::number(SmsBox::Dustbin));
    }
    afterChange();
}

void smsManage::revert()
{
    const int row = sourceRow(m_table->currentIndex());
    if (!m_localMode || row < 0)
        return;
    const int state = m_local->text(row, 4).toInt();
    int box = SmsBox::None;
    if (state == SmsState::Read || state == SmsState::Unread)
        box = SmsBox::Inbox;
    else if (state == SmsState::Sent || state == SmsState::Failed)
        box = SmsBox::Send;
    if (box == SmsBox::None)
        return;
    if (const qint64 id = m_local->rowId(row); id && !m_store.setBox({id}, box)) {
        storeFailed();
        return;
    }
    m_local->setText(row, 5, QString::number(box));
    afterChange();
}

// The find box looks for a part of the text, the number or the contact's name, in the folder shown or, with
// "all folders", in every folder of the same side (local or SIM card).
void smsManage::findPhone()
{
    const QString search = m_find->text().trimmed();
    const bool everywhere = m_allFolders->isChecked() && !search.isEmpty();
    m_filter->clearFilters();
    if (!everywhere)
        m_filter->setBox(QString::number(m_currentBox));
    m_filter->setSearch(search);
    // Rows of every folder are not the folder marked in the tree.
    QTreeWidgetItem* folder = m_tree->topLevelItem(m_localMode ? 0 : 1)->child(m_currentBox);
    m_tree->setCurrentItem(everywhere ? nullptr : folder);
    if (everywhere)
        m_tree->clearSelection();
    clearDetail();
    updateAcn();
}

QList<int> smsManage::targetRows(bool all) const
{
    QList<int> rows;
    if (all) {
        for (int row = 0; row < m_filter->rowCount(); ++row)
            rows.append(sourceRow(m_filter->index(row, 0)));
        return rows;
    }
    QSet<int> seen;
    for (const QPersistentModelIndex& index : shownModel()->checkedList) {
        if (index.isValid() && !seen.contains(index.row())) {
            seen.insert(index.row());
            rows.append(index.row());
        }
    }
    return rows;
}

// Local messages into the card's storage, on the card thread, one by one: a received message goes as it
// came, a sent, failed or draft one as a message to send. A move takes from the local store only what the
// card took, so a full SIM never loses a message.
void smsManage::moveToCard(bool all, bool copy)
{
    QList<SmsRecord> records;
    QList<int> rows = targetRows(all);
    std::sort(rows.begin(), rows.end());
    for (const int row : std::as_const(rows))
        records.append(m_local->record(row));
    if (records.isEmpty() || !m_simBranch)
        return;
    // Known before they are on the card: a look at the card in local mode leaves them there.
    QStringList keys;
    for (const SmsRecord& r : std::as_const(records))
        keys.append(SmsStore::messageKey(r.number, r.time, r.content));
    if (!m_store.rememberCardMessages(keys)) {
        storeFailed();
        return;
    }
    auto written = std::make_shared<int>(0);
    CardThread::instance().run(
        this,
        [records, written] {
            for (const SmsRecord& r : records) {
                CardMessage message;
                message.number = r.number;
                message.text = r.content;
                message.time = r.time;
                message.state = static_cast<CardMessageState>(
                    r.state >= SmsState::Read && r.state <= SmsState::Failed ? r.state : SmsState::Failed);
                if (const int rc = Card::instance().storeMessage(message))
                    return rc;
                ++*written;
            }
            return 0;
        },
        [this, records, written, copy](int rc) {
            if (!copy && *written > 0) {
                // Found again by their ids: messages may have arrived or gone while the card worked.
                QList<qint64> ids;
                for (int i = 0; i < *written; ++i)
                    ids.append(records[i].id);
                if (!m_store.remove(ids)) {
                    storeFailed();
                } else {
                    for (int row = m_local->rowCount() - 1; row >= 0; --row) {
                        if (ids.contains(m_local->rowId(row)))
                            m_local->removeRow(row);
                    }
                }
                m_local->checkedList.clear();
                afterChange();
            }
            if (rc != DEV_OK)
                MessageBox::information(this, langText(Lang::NoticeTitle),
                                        langText(Lang::SmsCardRefused).arg(devResultText(rc, langId())));
            m_receiver->checkAll();
        });
}

void smsManage::moveChecked(bool toLocal, bool all, bool copy)
{
    if (!toLocal && m_localMode)
        return moveToCard(all, copy);
    if (!toLocal || m_localMode)
        return;
    const QList<int> rows = targetRows(all);
    QList<SmsRecord> records;
    QList<int> indexes;
    for (const int row : rows) {
        SmsRecord r = m_card->record(row);
        r.id = 0;
        r.box = boxOfState(r.state, false);
        records.append(r);
        indexes.append(m_card->item(row, 0)->data(StandardTableModel::CardIndexRole).toInt());
    }
    if (records.isEmpty())
        return;
    if (!m_store.add(records)) {
        storeFailed();
        return;
    }
    // Taken in: a look at the card in local mode does not take the copies left there in again.
    QStringList keys;
    for (const SmsRecord& r : std::as_const(records))
        keys.append(SmsStore::messageKey(r.number, r.time, r.content));
    if (!m_store.rememberCardMessages(keys))
        writeLog(LogLevel::Warning, QStringLiteral("sms store: %1").arg(m_store.lastError()));
    m_local->appendRecords(records);
    m_card->checkedList.clear();
    updateTree();
    emit unreadChanged(unreadCount());
    if (copy)
        return updateAcn();
    // Stored first, deleted from the card after: a refused delete leaves a copy, never a loss.
    deleteOnCard(this, cardMessagesAt(indexes), [this](int rc) {
        if (rc != DEV_OK)
            MessageBox::information(this, langText(Lang::NoticeTitle),
                                    langText(Lang::SmsCardRefused).arg(devResultText(rc, langId())));
        m_receiver->checkAll();
    });
}

// One line per message: number, name, text, time and folder, so that a sender without a name is not lost.
QByteArray smsManage::csvText(bool all) const
{
    const QStringList header = {langText(Lang::Number), langText(Lang::Name), langText(Lang::Content),
                                langText(Lang::Time), langText(Lang::SmsFolder)};
    QString text = header.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    const StandardTableModel* model = shownModel();
    for (const int row : targetRows(all)) {
        const QString boxCode = model->text(row, 5);
        const int box = boxCode.isEmpty() ? SmsBox::None : boxCode.toInt();
        QString folder = box >= 0 && box < SmsBox::Count ? langText(kFolderTitles[box]) : QString();
        if (model != m_local && !folder.isEmpty())
            folder = QStringLiteral("SIM ") + folder;
        const QStringList fields = {model->text(row, 1), model->nameText(row).trimmed(), model->text(row, 2),
                                    model->text(row, 3), folder};
        QStringList cells;
        for (const QString& field : fields)
            cells.append(csvField(field));
        text += cells.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return text.toUtf8();
}

bool smsManage::exportCsv(const QString& chosen, bool all)
{
    QString path = chosen;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".csv");
    QString error;
    if (!saveWholeFile(path, csvText(all), &error, false)) {
        MessageBox::information(nullptr, QStringLiteral("open file"),
                                langText(Lang::SmsExportFailed).arg(QDir::toNativeSeparators(path), error),
                                QMessageBox::Ok);
        return false;
    }
    return true;
}

void smsManage::outCSV()
{
    const bool all = sender() == m_actions[ExportAll];
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("OutCSV"), QStringLiteral("."),
                                                      QStringLiteral("CSV (*.csv)"));
    if (!path.isEmpty())
        exportCsv(path, all);
}

void smsManage::setCardPresent(bool present)
{
    if (m_simBranch == present)
        return;
    m_simBranch = present;
    m_tree->topLevelItem(1)->setHidden(!present);
    if (!present) {
        if (!m_localMode)
            selectFolder(true, SmsBox::Inbox);
        m_card->checkedList.clear();
        m_card->removeRows(0, m_card->rowCount());
        m_receiver->forgetCard();
    } else if (m_receiver->hasCardListing()) {
        // The card was read before this window was made (or while it was hidden): its folders show that.
        m_card->checkedList.clear();
        m_card->removeRows(0, m_card->rowCount());
        m_card->appendCardMessages(m_receiver->cardListing());
    } else {
        m_receiver->checkAll();
    }
    updateAcn();
}

// The phone book may have changed while the window was hidden.
void smsManage::showEvent(QShowEvent* event)
{
    loadNames();
    m_local->setContactNames(&m_names);
    m_card->setContactNames(&m_names);
    FramedWindow::showEvent(event);
}

void smsManage::loadNames()
{
    if (m_store.open())
        m_names.load(m_store.book());
    else
        m_names.clear();
}

void smsManage::addArrivals(const ArrivalReport& report)
{
    if (report.cardRead) {
        m_card->checkedList.clear();
        m_card->removeRows(0, m_card->rowCount());
        m_card->appendCardMessages(report.onCard);
    }
    if (!report.storeError.isEmpty())
        writeLog(QStringLiteral("sms store: %1").arg(report.storeError));
    if (report.stored.isEmpty() && report.reports.isEmpty())
        return;
    m_local->appendRecords(report.stored);
    m_local->appendRecords(report.reports);
    for (const qint64 id : report.reportedIds) {
        for (int row = 0; row < m_local->rowCount(); ++row) {
            if (m_local->rowId(row) == id)
                m_local->item(row, 0)->setData(true, StandardTableModel::ReportedRole);
        }
    }
    afterChange();
}

bool smsManage::saveMailbox(bool tell)
{
    // A data folder that cannot be written was reported at start; nothing is saved in it.
    if (!savingEnabled())
        return false;
    QString error;
    if (m_local->saveFile(QString(), &error))
        return true;
    if (!tell)
        return false;
    MessageBox::information(nullptr, langText(Lang::ErrorTitle),
                            langText(Lang::SmsFileNotWritten).arg(m_local->fileName(), error));
    return false;
}

void smsManage::closeEvent(QCloseEvent* event)
{
    saveMailbox();
    FramedWindow::closeEvent(event);
}
