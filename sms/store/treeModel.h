#pragma once

#include <QList>
#include <QMap>
#include <QPersistentModelIndex>
#include <QStandardItem>
#include <QStandardItemModel>

class PhoneBookStore;
struct SimContact;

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

// The phone book for picking recipients: its groups with their contacts under them, then a node of the
// contacts in no group, then (once read) a "SIM" node with the SIM's entries. A contact's value is its
// number, a node's is empty. Ticks live in the checked list as in the message list; ticking a node ticks
// the contacts under it.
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
    // Puts the SIM's entries under a last node "SIM", replacing the one there was.
    void setSimEntries(const QList<SimContact>& entries);

    QList<QPersistentModelIndex> checkedList;

private:
    void addNode(const QString& text, const QList<std::pair<QString, QString>>& contacts);

    QStandardItem* m_root;
    QStandardItem* m_sim = nullptr;
    QMap<qint64, QString> m_groups;
};
