/*
 * Builds a two-column tree of recipients from the phone book store: one node per group, in
 * ascending group id because the groups are kept in a QMap, with the group's contacts under it,
 * then a node of ungrouped contacts when there are any, and a "SIM" node that setSimEntries() puts
 * last and replaces on each call. Each row pairs a name item with a value item in column 1. Tick
 * state is answered from checkedList through CheckedList rather than from the items. data() serves
 * only the display and check roles.
 */
#include "treeModel.h"

#include "CheckedList.h"
#include "LangTable.h"
#include "PhoneBookStore.h"
#include "SimPhoneBook.h"

StandardItem::StandardItem(const QString& text, const QString& value, bool checked)
    : QStandardItem(text), m_value(new QStandardItem(value))
{
    setCheckable(true);
    setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

// When the store cannot be opened, the model stays empty and `ok` is false.
treeModel::treeModel(PhoneBookStore& store, QObject* parent, bool* ok) : QStandardItemModel(parent)
{
    m_root = invisibleRootItem();
    const bool opened = store.open();
    if (ok)
        *ok = opened;
    if (!opened)
        return;
    // Keyed by id, so the group nodes below are added in ascending id order.
    for (const ContactGroup& group : store.groups())
        m_groups.insert(group.id, group.name); // a repeated id keeps the last name
    const auto rows = [](const QList<Contact>& contacts) {
        QList<std::pair<QString, QString>> list;
        for (const Contact& c : contacts)
            list.append({c.name, c.mobile});
        return list;
    };
    // Each group's members are fetched with their own groupContacts() query.
    for (auto it = m_groups.cbegin(); it != m_groups.cend(); ++it)
        addNode(it.value(), rows(store.groupContacts(it.key())));
    // Contacts in no group are recipients too.
    const QList<Contact> ungrouped = store.ungroupedContacts();
    if (!ungrouped.isEmpty())
        addNode(langText(Lang::Ungrouped), rows(ungrouped));
}

void treeModel::addNode(const QString& text, const QList<std::pair<QString, QString>>& contacts)
{
    auto* node = new StandardItem(text, QString(), true);
    // Putting the value item in the same row is what lets value() find it in column 1.
    m_root->appendRow({node, node->valueItem()});
    for (const auto& [name, number] : contacts) {
        auto* contactItem = new StandardItem(name, number, true);
        node->appendRow({contactItem, contactItem->valueItem()});
    }
}

void treeModel::setSimEntries(const QList<SimContact>& entries)
{
    // Tick entries for the old node and its direct children are dropped while their indexes can
    // still be compared with the node's index, before its row is removed.
    if (m_sim) {
        // Ticks under the old node go with it.
        const QModelIndex old = m_sim->index();
        checkedList.removeIf([&old](const QPersistentModelIndex& i) { return i == old || i.parent() == old; });
        m_root->removeRow(m_sim->row());
        m_sim = nullptr;
    }
    QList<std::pair<QString, QString>> list;
    for (const SimContact& e : entries)
        list.append({e.name, e.number});
    addNode(QStringLiteral("SIM"), list);
    // addNode() appends to the root, so the new node is its last child; m_sim keeps it for the
    // next replacement.
    m_sim = m_root->child(m_root->rowCount() - 1);
}

treeModel::~treeModel() = default;

QVariant treeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    // Check state exists only in column 0 and comes from checkedList. Every role other than
    // display and check state answers empty, whatever the items hold.
    if (role == Qt::CheckStateRole)
        return index.column() == 0 ? QVariant(CheckedList::state(checkedList, index)) : QVariant();
    if (role == Qt::DisplayRole)
        return QStandardItemModel::data(index, role);
    return {};
}

bool treeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Other roles and columns change nothing.
    if (role != Qt::CheckStateRole || !index.isValid() || index.column() != 0)
        return true;
    // CheckedList::apply() updates the list; views learn of each index it reports as changed
    // through dataChanged.
    CheckedList::apply(this, checkedList, index, value.toInt(), [this](const QModelIndex& changed) {
        emit dataChanged(changed, changed, {Qt::CheckStateRole});
    });
    return true;
}

Qt::ItemFlags treeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Only column 0 can be ticked by the user.
    if (index.column() == 0)
        return Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

QString treeModel::value(const QModelIndex& index) const
{
    // Column 1 of the same row under the same parent; an empty string when that column does not
    // exist.
    const QModelIndex valueIndex = index.sibling(index.row(), 1);
    return valueIndex.isValid() ? QStandardItemModel::data(valueIndex, Qt::DisplayRole).toString() : QString();
}
