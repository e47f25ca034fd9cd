#include "ProxyModel.h"

ProxyModel::ProxyModel(QObject* parent) : QSortFilterProxyModel(parent)
{
    // Rows are tested again when a filter changes or rows come and go, not on every cell change: a message
    // moved to another folder stays in sight until the list is refreshed.
    setDynamicSortFilter(false);
}

ProxyModel::~ProxyModel() = default;

void ProxyModel::clearFilters()
{
    for (QString& filter : m_filters)
        filter.clear();
    m_search.clear();
    invalidateFilter();
}

void ProxyModel::set(int column, const QString& value)
{
    if (m_filters[column] == value)
        return;
    m_filters[column] = value;
    invalidateFilter();
}

void ProxyModel::setPersonName(const QString& personName)
{
    set(0, personName);
}

void ProxyModel::setPhone(const QString& phone)
{
    set(1, phone);
}

void ProxyModel::setSmsText(const QString& smsText)
{
    set(2, smsText);
}

void ProxyModel::setDatatime(const QString& datatime)
{
    set(3, datatime);
}

void ProxyModel::setState(const QString& state)
{
    set(4, state);
}

void ProxyModel::setBox(const QString& box)
{
    set(5, box);
}

void ProxyModel::setSearch(const QString& search)
{
    if (m_search == search)
        return;
    m_search = search;
    invalidateFilter();
}

bool ProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const QAbstractItemModel* source = sourceModel();
    for (int column = 0; column < 6; ++column) {
        if (m_filters[column].isEmpty())
            continue;
        const QModelIndex cell = source->index(sourceRow, column, sourceParent);
        // A cell the row lacks reads as empty and fails any filter set on its column.
        if (source->data(cell, Qt::DisplayRole).toString() != m_filters[column])
            return false;
    }
    if (m_search.isEmpty())
        return true;
    for (int column = 0; column < 3; ++column) {
        const QModelIndex cell = source->index(sourceRow, column, sourceParent);
        if (source->data(cell, Qt::DisplayRole).toString().contains(m_search, Qt::CaseInsensitive))
            return true;
    }
    return false;
}
