#pragma once

#include <QAbstractItemModel>
#include <QList>
#include <QPersistentModelIndex>

#include <functional>

// The tick boxes of the message list and the contact tree live in an ordered list of persistent indexes
// (column 0), not in the items: a row ticked twice is listed twice and one untick leaves it ticked.
namespace CheckedList {

// Checked when `index` is in the list (searched from its end), Unchecked otherwise.
Qt::CheckState state(const QList<QPersistentModelIndex>& list, const QModelIndex& index);

// Appends `index` (Checked) or removes its first occurrence (Unchecked), then does the same for each child
// row, recursively; `notify` is called for every index changed. Other values change nothing.
void apply(QAbstractItemModel* model, QList<QPersistentModelIndex>& list, const QModelIndex& index, int value,
           const std::function<void(const QModelIndex&)>& notify);

} // namespace CheckedList
