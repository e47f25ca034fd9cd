#pragma once

#include <QList>
#include <QMap>
#include <QPersistentModelIndex>
#include <QStandardItem>
#include <QStandardItemModel>

class PhoneBookStore;

// A tree item with a value: its text shows in column 0, the value sits in a plain item of column 1 of the
// same row.
class StandardItem : public QStandardItem
{
public:
    StandardItem(const QString& text, const QString& value, bool checked);
    QStandardItem* valueItem() const { return m_value; }
    QString value() const { return m_value->text(); }

private:
    QStandardItem* m_value;
};

// The phone book's groups with their contacts under them, for picking recipients: a contact's value is
// its mobile number, a group's is empty. Ticks live in the checked list as in the message list; ticking a
// group ticks its contacts.
class treeModel : public QStandardItemModel
{
public:
    // Reads the groups and their members from `store` (opened here when needed); `ok` tells whether it
    // could be read.
    explicit treeModel(PhoneBookStore& store, QObject* parent = nullptr, bool* ok = nullptr);
    ~treeModel() override;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The value text of the item at `index` (column 0).
    QString value(const QModelIndex& index) const;

    QList<QPersistentModelIndex> checkedList;

private:
    QStandardItem* m_root;
    QMap<qint64, QString> m_groups;
};
