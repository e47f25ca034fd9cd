#pragma once

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <array>
#include <functional>
#include <optional>

// One contact: a row of `contacts`.
struct Contact {
    qint64 id = 0;
    QString name;
    QString mobile;
    QString office;
    QString home;
    QString email;
    QString note;
};

// Lists of thousands of contacts grow by moving their memory.
Q_DECLARE_TYPEINFO(Contact, Q_RELOCATABLE_TYPE);

struct ContactGroup {
    qint64 id = 0;
    QString name;
};

// The six phone-book fields of an imported record, in slot order: name, mobile, office, home, email, note.
using ImportRecord = std::array<QString, 6>;

struct ImportCounts {
    int total = 0;
    int succeeded = 0;
    int failed = 0;
};

// The phone book in Derudiz.db3. Columns are read by position, so a database made by another program works
// as long as the positions hold:
//
//   groups         0 id (integer, given by the database)   1 groupword (text)
//   contacts       0 id (integer, max(id) + 1)  1 name  2 mobile  3 office  4 home  5 email  6 note (texts)
//   contactsgroup  0 membership number (given by the database)   1 contacts_id   2 groups_id
//
// The tables are created when missing, with declared types; a database whose columns carry no declared
// type (made with the sqlite3 command line, ids possibly stored as text) is read and written as well: ids
// are compared as integers whatever their storage class. Every value is bound, never pasted into SQL.
// Deleting a contact or a group first deletes its memberships; nothing else keeps the tables consistent.
//
// One store is one connection and belongs to the thread that made it; another thread makes its own.
struct sqlite3;
class ContactSearch;

class PhoneBookStore
{
public:
    static constexpr const char* DefaultFile = "Derudiz.db3";
    // The connection's own SQLite handle, for work where Qt's layer would cost more than SQLite itself;
    // null when the connection is not SQLite.
    static sqlite3* sqliteHandle(const QSqlDatabase& db);

    explicit PhoneBookStore(const QString& path = QString::fromLatin1(DefaultFile));
    ~PhoneBookStore();
    PhoneBookStore(const PhoneBookStore&) = delete;
    PhoneBookStore& operator=(const PhoneBookStore&) = delete;

    // Opens the file (creating it and the missing tables and indexes). False, with the reason in
    // lastError(), when the file cannot be opened or a table is too short for the positions above.
    bool open();
    bool isOpen() const { return m_open; }
    // The last failure, as SQLite or the store put it; empty after a success.
    QString lastError() const { return m_error; }
    // The database file, as given.
    QString path() const { return m_path; }
    // The connection, for the other users of Derudiz.db3 on the same thread (the message store).
    QSqlDatabase database() const;

    // ---- Reading ----
    QList<ContactGroup> groups();                 // every group, in table order
    QHash<qint64, int> memberCounts();            // group id -> contacts in it
    int contactCount();                           // every contact
    QList<Contact> contacts();                    // every contact, in table order
    QList<Contact> groupContacts(qint64 groupId); // the members of a group
    QList<Contact> ungroupedContacts();           // the contacts that are in no group, in table order
    // What a list of contacts shows, for every contact or the members of a group: the id, name and mobile
    // number alone (the other fields stay empty), as contacts() and groupContacts() would give them.
    QList<Contact> contactList();
    QList<Contact> groupContactList(qint64 groupId);
    std::optional<qint64> groupIdByName(const QString& name);
    std::optional<ContactGroup> groupById(qint64 id);
    std::optional<Contact> contactByName(const QString& name); // the first of that name
    std::optional<Contact> contactById(qint64 id);
    QList<qint64> groupIdsOfContact(qint64 contactId);
    QStringList groupNamesOfContact(qint64 contactId);
    bool nameExists(const QString& name);
    bool isMember(qint64 contactId, qint64 groupId);
    bool groupExists(const QString& name);
    // Contacts whose name or mobile number holds `text` anywhere, as ContactSearch compares them; an empty
    // text lists every contact. In table order.
    QList<Contact> search(const QString& text);

    // ---- Writing; each answers whether the statement succeeded ----
    // Inserts a contact under the next free number (max(id) + 1) and, when `groupId` is given, its membership,
    // in one transaction. The new number goes to `newId`.
    bool addContact(const Contact& contact, std::optional<qint64> groupId, qint64* newId = nullptr);
    // Writes the five fields of the panel to the contact with `contact.id`; the note stays.
    bool updateContact(const Contact& contact);
    // Deletes a contact's memberships, then the contact.
    bool deleteContact(qint64 contactId);
    bool addMembership(qint64 contactId, qint64 groupId);
    bool dropMemberships(qint64 contactId);
    // The contact leaves every group and joins `groupId` (or stays in none), in one transaction.
    bool setContactGroup(qint64 contactId, std::optional<qint64> groupId);
    bool createGroup(const QString& name);
    bool renameGroup(const QString& oldName, const QString& newName);
    // Deletes the memberships of the group of that name, then the group; false when there is no such group.
    bool deleteGroup(const QString& name);

    // Inserts every record that has a text in any slot, in one transaction, each under the next free number;
    // names are not checked against existing contacts and no membership is written. `progress` is told the
    // number of records handled so far (every few hundred and at the end). When `cancelled` answers true
    // (asked as often) nothing is inserted and the counts are all 0.
    ImportCounts importRecords(const QList<ImportRecord>& records, const std::function<void(int done)>& progress = {},
                               const std::function<bool()>& cancelled = {});

private:
    bool exec(class QSqlQuery& query);
    bool readSchema();
    bool createMissingTables();
    void createIndexes();
    bool installMatcher();
    QList<Contact> readContacts(class QSqlQuery& query);
    // The contacts a statement selects (id, then the fields in order), with `bound` as its one parameter.
    QList<Contact> readRows(const QString& statement, std::optional<qint64> bound = std::nullopt);
    QString nextContactId() const;

    QString m_path;
    QString m_connection;
    QString m_error;
    bool m_open = false;
    // Names of the columns no statement names (the note, the membership number), as the file has them.
    QString m_noteColumn;
    QString m_membershipColumn;
    // The membership number is the table's rowid, so the database gives it.
    bool m_membershipAuto = false;
    // contacts.id has integer affinity: max(id) may use its index.
    bool m_contactIdInteger = false;
    bool m_groupIdAuto = false;
    // search() runs its matcher inside the query through an SQL function of the connection, which reads
    // the search under way from m_search (null between searches).
    bool m_matcherInstalled = false;
    const ContactSearch* m_search = nullptr;
};
