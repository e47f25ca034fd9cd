#pragma once

#include "SyncQt.h"

#include <QMap>
#include <QStringList>

#include <vector>

// An address book held in memory: contacts as maps from field code to value; a null entry is an item that
// is not a contact. It records the road the reader took to its items, and can fail as an automation server
// does after the folder was reached: at an item (`failAtItem`) or at a property of a contact.
class FakeContactItem : public SyncContactItem
{
public:
    explicit FakeContactItem(QMap<int, SyncVariant> fields, int failingCode = 0)
        : m_fields(std::move(fields)), m_failingCode(failingCode)
    {
    }
    std::optional<SyncVariant> property(int code) const override
    {
        if (code == m_failingCode)
            return std::nullopt;
        return m_fields.value(code, SyncVariant::string(std::nullopt));
    }

private:
    QMap<int, SyncVariant> m_fields;
    int m_failingCode;
};

class FakeAddressBook : public SyncApplication
{
public:
    std::vector<std::unique_ptr<FakeContactItem>> items;
    QStringList calls;
    int failAtItem = -1;

    void add(QMap<int, SyncVariant> fields, int failingCode = 0)
    {
        items.push_back(std::make_unique<FakeContactItem>(std::move(fields), failingCode));
    }
    void addDistributionList() { items.push_back(nullptr); }
    std::unique_ptr<SyncNamespace> getNamespace(const SyncText& type) override;
};

class FakeItems : public SyncItems
{
public:
    explicit FakeItems(const FakeAddressBook* book) : m_book(book) {}
    int count() const override { return static_cast<int>(m_book->items.size()); }
    Next next(const SyncContactItem** item) override
    {
        const int index = m_next++;
        if (index == m_book->failAtItem || index >= count())
            return Next::Failed;
        *item = m_book->items[static_cast<std::size_t>(index)].get();
        return *item ? Next::Contact : Next::NotContact;
    }

private:
    const FakeAddressBook* m_book;
    int m_next = 0;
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

inline std::unique_ptr<SyncNamespace> FakeAddressBook::getNamespace(const SyncText& type)
{
    calls << QStringLiteral("namespace ") + fromSyncText(type);
    return std::make_unique<FakeNamespace>(this);
}
