/*
 * Builds a checkable two-column tree from a PhoneBookStore. Each group is a top-level StandardItem
 * with an empty value; its contacts sit under it, each with its mobile number as the value in
 * column 1. Ticks are not kept in the items but in checkedList as persistent indexes, read and
 * changed through CheckedList. value() reads column 1 of the given row.
 */
#include "treeModel.h"

#include "CheckedList.h"
#include "PhoneBookStore.h"

StandardItem::StandardItem(const QString& text, const QString& value, bool checked)
    : QStandardItem(text), m_value(new QStandardItem(value))
{
    setCheckable(true);
    // Views never read this item state, because data() answers the check state from checkedList.
    setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

treeModel::treeModel(PhoneBookStore& store, QObject* parent, bool* ok) : QStandardItemModel(parent)
{
    m_root = invisibleRootItem();
    const bool opened = store.open();
    if (ok)
        *ok = opened;
    // When the store cannot be opened, the tree stays empty and ok reports false.
    if (!opened)
        return;
    for (const ContactGroup& group : store.groups())
        m_groups.insert(group.id, group.name); // a repeated id keeps the last name
    // QMap walks the groups in ascending id order.
    for (auto it = m_groups.cbegin(); it != m_groups.cend(); ++it) {
        // A group's value is empty, so the picker adds nothing for it.
        auto* groupItem = new StandardItem(it.value(), QString(), true);
        m_root->appendRow({groupItem, groupItem->valueItem()});
        for (const Contact& contact : store.groupContacts(it.key())) {
            auto* contactItem = new StandardItem(contact.name, contact.mobile, true);
            groupItem->appendRow({contactItem, contactItem->valueItem()});
        }
    }
}

treeModel::~treeModel() = default;

QVariant treeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::CheckStateRole)
        return index.column() == 0 ? QVariant(CheckedList::state(checkedList, index)) : QVariant();
    if (role == Qt::DisplayRole)
        return QStandardItemModel::data(index, role);
    return {};
}

bool treeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid() || index.column() != 0)
        return true;
    CheckedList::apply(this, checkedList, index, value.toInt(), [this](const QModelIndex& changed) {
        emit dataChanged(changed, changed, {Qt::CheckStateRole});
    });
    return true;
}

Qt::ItemFlags treeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.column() == 0)
        return Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

QString treeModel::value(const QModelIndex& index) const
{
    // Only the row of the index counts; the value always comes from column 1 of that row.
    const QModelIndex valueIndex = index.sibling(index.row(), 1);
    return valueIndex.isValid() ? QStandardItemModel::data(valueIndex, Qt::DisplayRole).toString() : QString();
}
