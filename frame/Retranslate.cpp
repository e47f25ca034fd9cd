/*
 * Resets the table texts of a window tree in the current language. `again` takes one text and
 * tries three forms in turn: the whole text, the text before a trailing bracketed count, and the
 * inside of a `<p>…</p>` wrapper. For each form it uses `retranslated` and keeps the first result
 * that differs, so a text that is not in the table comes back unchanged. `widget` applies this to
 * one widget's texts according to its kind. `retranslateWidgets` runs it on the root, then on
 * every child widget, then on every child action.
 */
#include "Retranslate.h"

#include "LangTable.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTreeWidget>

namespace {

// A table text, possibly followed by a count in brackets.
QString again(const QString& text)
{
    // An empty text never reaches the table.
    if (text.isEmpty())
        return text;
    // The whole text is tried first, so a table text that itself ends in brackets is still matched
    // as one piece.
    const QString whole = retranslated(text);
    if (whole != text)
        return whole;
    // The first group is greedy, so the split falls at the last bracketed number: "Inbox(3)" gives
    // "Inbox" and "(3)", and "A(1)B(2)" gives "A(1)B" and "(2)".
    static const QRegularExpression counted(QStringLiteral("^(.*)(\\(\\d+\\).*)$"));
    const QRegularExpressionMatch m = counted.match(text);
    if (m.hasMatch()) {
        const QString head = retranslated(m.captured(1));
        if (head != m.captured(1))
            return head + m.captured(2);
    }
    // A tool tip wrapped as a paragraph, so that it is shown as plain text that wraps.
    const QLatin1String open("<p>"), close("</p>");
    // Only a text both opened and closed by the paragraph tag is unwrapped; any other markup is
    // left as it is.
    if (text.startsWith(open) && text.endsWith(close)) {
        const QString inner = text.mid(open.size(), text.size() - open.size() - close.size());
        const QString translated = retranslated(inner);
        // The translation is escaped before it is wrapped again, so it is still shown as plain
        // words inside the paragraph.
        if (translated != inner)
            return open + translated.toHtmlEscaped() + close;
    }
    return text;
}

// Recurses through every child, so a whole subtree is done from one item; each column's text and
// tool tip go through `again`.
void treeItem(QTreeWidgetItem* item)
{
    for (int column = 0; column < item->columnCount(); ++column) {
        item->setText(column, again(item->text(column)));
        item->setToolTip(column, again(item->toolTip(column)));
    }
    for (int i = 0; i < item->childCount(); ++i)
        treeItem(item->child(i));
}

// A view without a model has no headers to translate.
void headers(QAbstractItemModel* model)
{
    if (!model)
        return;
    for (const Qt::Orientation o : {Qt::Horizontal, Qt::Vertical}) {
        const int count = o == Qt::Horizontal ? model->columnCount() : model->rowCount();
        // More than 50 vertical headers are taken to be row numbers, so they are not read at all.
        if (o == Qt::Vertical && count > 50)
            continue; // row numbers, never table texts
        for (int i = 0; i < count; ++i) {
            const QVariant header = model->headerData(i, o);
            // Headers holding other types (numbers, icons) are skipped, and a header is set only
            // when its text changes.
            if (header.typeId() == QMetaType::QString) {
                const QString text = header.toString();
                const QString translated = again(text);
                if (translated != text)
                    model->setHeaderData(i, o, translated);
            }
        }
    }
}

// Setters only where the text changes: an unset tool tip or name stays unset.
template <typename Get, typename Set> void update(Get get, Set set)
{
    const QString text = get();
    const QString translated = again(text);
    if (translated != text)
        set(translated);
}

void widget(QWidget* w)
{
    update([w] { return w->toolTip(); }, [w](const QString& t) { w->setToolTip(t); });
    update([w] { return w->accessibleName(); }, [w](const QString& t) { w->setAccessibleName(t); });
    if (w->isWindow())
        update([w] { return w->windowTitle(); }, [w](const QString& t) { w->setWindowTitle(t); });
    // This is one else-if chain, so each widget has only the text of its first matching kind
    // reset.
    if (auto* label = qobject_cast<QLabel*>(w))
        label->setText(again(label->text()));
    else if (auto* button = qobject_cast<QAbstractButton*>(w))
        button->setText(again(button->text()));
    else if (auto* group = qobject_cast<QGroupBox*>(w))
        group->setTitle(again(group->title()));
    else if (auto* edit = qobject_cast<QLineEdit*>(w))
        edit->setPlaceholderText(again(edit->placeholderText()));
    else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        for (int i = 0; i < combo->count(); ++i)
            combo->setItemText(i, again(combo->itemText(i)));
    } else if (auto* menu = qobject_cast<QMenu*>(w))
        menu->setTitle(again(menu->title()));
    // Tree widgets are checked first because a `QTreeWidget` is also a `QAbstractItemView`; the
    // `else` keeps its headers from being done a second time through the model.
    if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            treeItem(tree->topLevelItem(i));
        treeItem(tree->headerItem());
    } else if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
        headers(view->model());
    }
}

} // namespace

void retranslateWidgets(QWidget* root)
{
    if (!root)
        return;
    widget(root);
    // `findChildren` searches recursively by default, so grandchildren are included without
    // walking the tree by hand.
    const QList<QWidget*> children = root->findChildren<QWidget*>();
    for (QWidget* child : children)
        widget(child);
    const QList<QAction*> actions = root->findChildren<QAction*>();
    for (QAction* action : actions) {
        // This is worked out before the text changes. A tool tip equal to the text is taken to
        // follow the text, so only a separate tip is translated on its own.
        const bool ownTip = action->toolTip() != action->text();
        action->setText(again(action->text()));
        if (ownTip)
            update([action] { return action->toolTip(); }, [action](const QString& t) { action->setToolTip(t); });
    }
}
