/*
 * Tick state is kept outside the model. state() only tests whether the index is in the list, while
 * apply() edits the list and then walks the subtree, so ticking a parent ticks every descendant
 * too.
 */
#include "CheckedList.h"

namespace CheckedList {

Qt::CheckState state(const QList<QPersistentModelIndex>& list, const QModelIndex& index)
{
    const QPersistentModelIndex persistent(index);
    for (auto it = list.crbegin(); it != list.crend(); ++it) {
        if (*it == persistent)
            return Qt::Checked;
    }
    return Qt::Unchecked;
}

void apply(QAbstractItemModel* model, QList<QPersistentModelIndex>& list, const QModelIndex& index, int value,
           const std::function<void(const QModelIndex&)>& notify)
{
    if (value == Qt::Unchecked) {
        list.removeOne(QPersistentModelIndex(index));
        notify(index);
    } else if (value == Qt::Checked) {
        list.append(QPersistentModelIndex(index));
        notify(index);
    } else {
        return;
    }
    // The children are visited only after the parent changed. Any value other than Checked or
    // Unchecked returned earlier, so its subtree is left untouched as well.
    for (int row = 0; row < model->rowCount(index); ++row)
        apply(model, list, model->index(row, 0, index), value, notify);
}

} // namespace CheckedList
