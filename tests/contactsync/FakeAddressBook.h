#pragma once

#include "SyncCore.h"

#include <QMap>
#include <QStringList>

#include <vector>

// An address book held in memory: contacts as maps from field code to value; a null entry is an item that
// is not a contact. It records the road the reader took to its items.
class FakeContactItem : public SyncContactItem
{
public:
    explicit FakeContactItem(QMap<int, SyncVariant> fields) : m_fields(std::move(fields)) {}
    SyncVariant property(int code) const override { return m_fields.value(code, SyncVariant::string(QString())); }

private:
    QMap<int, SyncVariant> m_fields;
};

class FakeAddressBook : public SyncApplication
{
public:
    std::vector<std::unique_ptr<FakeContactItem>> items;
    QStringList calls;

    void add(QMap<int, SyncVariant> fields) { items.push_back(std::make_unique<FakeContactItem>(std::move(fields))); }
    void addDistributionList() { items.push_back(nullptr); }
    std::unique_ptr<SyncNamespace> getNamespace(const QString& type) override;
};

class FakeItems : public SyncItems
{
public:
    explicit FakeItems(const FakeAddressBook* book) : m_book(book) {}
    int count() const override { return static_cast<int>(m_book->items.size()); }
    const SyncContactItem* contactAt(int index) const override
    {
        return m_book->items[static_cast<std::size_t>(index)].get();
    }

private:
    const FakeAddressBook* m_book;
};

class FakeFolder : public SyncFolder
{
public:
    explicit FakeFolder(const FakeAddressBook* book) : m_book(book) {}
    std::unique_ptr<SyncItems> items() override { return std::make_unique<FakeItems>(m_book); }

private:
    const FakeAddressBook* m_book;
};

class FakeNamespace : public SyncNamespace
{
public:
    explicit FakeNamespace(FakeAddressBook* book) : m_book(book) {}
    std::unique_ptr<SyncFolder> defaultFolder(int kind) override
    {
        m_book->calls << QStringLiteral("folder %1").arg(kind);
        return std::make_unique<FakeFolder>(m_book);
    }

private:
    FakeAddressBook* m_book;
};

inline std::unique_ptr<SyncNamespace> FakeAddressBook::getNamespace(const QString& type)
{
    calls << QStringLiteral("namespace ") + type;
    return std::make_unique<FakeNamespace>(this);
}
