#include "PhoneBookStore.h"

#include "ContactSearch.h"

#include <QAtomicInt>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

#include <sqlite3.h>

namespace {

QAtomicInt g_connections;

// The tables as this program creates them. The column names of the note and of the membership number are
// ours; a file made elsewhere may call them anything, so statements take them from the file.
const char* const kCreateGroups = "create table if not exists \"groups\"(id integer primary key, groupword text)";
const char* const kCreateContacts = "create table if not exists contacts(id integer, name text, mobile text, "
                                    "office text, home text, email text, note text)";
const char* const kCreateMemberships = "create table if not exists contactsgroup(id integer primary key, "
                                       "contacts_id integer, groups_id integer)";
// The joins, the lookups by id and by name, and the prefix search (LIKE ignores ASCII case, so its
// indexes do too).
const char* const kIndexes[] = {
    "create index if not exists contacts_by_id on contacts(id)",
    "create index if not exists contacts_by_name on contacts(name)",
    "create index if not exists contacts_by_name_nocase on contacts(name collate nocase)",
    "create index if not exists contacts_by_mobile_nocase on contacts(mobile collate nocase)",
    "create index if not exists contactsgroup_by_contact on contactsgroup(contacts_id)",
    "create index if not exists contactsgroup_by_group on contactsgroup(groups_id)",
    "create index if not exists groups_by_name on \"groups\"(groupword)",
};

// Bound as text, never as NULL: an empty field reads back as the empty text it was.
QVariant text(const QString& value)
{
    return value.isNull() ? QVariant(QString(QLatin1String(""))) : QVariant(value);
}

QString sql(const char* text)
{
    return QString::fromLatin1(text);
}

QString identifier(const QString& name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

struct ColumnInfo {
    QString name;
    QString type;
    int pk = 0;
};

QList<ColumnInfo> tableColumns(const QSqlDatabase& db, const QString& table)
{
    QList<ColumnInfo> columns;
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("pragma table_info(%1)").arg(identifier(table))))
        return columns;
    while (query.next())
        columns.append({query.value(1).toString(), query.value(2).toString(), query.value(5).toInt()});
    return columns;
}

// A column that is the table's rowid: the database numbers new rows itself.
bool isRowidAlias(const QList<ColumnInfo>& columns, int position)
{
    int keys = 0;
    for (const ColumnInfo& c : columns)
        keys += c.pk > 0 ? 1 : 0;
    const ColumnInfo& c = columns[position];
    return keys == 1 && c.pk == 1 && c.type.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
}

bool hasIntegerAffinity(const ColumnInfo& column)
{
    return column.type.contains(QLatin1String("INT"), Qt::CaseInsensitive);
}

} // namespace

sqlite3* PhoneBookStore::sqliteHandle(const QSqlDatabase& db)
{
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.data());
}

PhoneBookStore::PhoneBookStore(const QString& path)
    : m_path(path), m_connection(QStringLiteral("DbMain-%1").arg(g_connections.fetchAndAddRelaxed(1)))
{
}

PhoneBookStore::~PhoneBookStore()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isValid())
            db.close();
    }
    if (QSqlDatabase::contains(m_connection))
        QSqlDatabase::removeDatabase(m_connection);
}

QSqlDatabase PhoneBookStore::database() const
{
    return QSqlDatabase::database(m_connection, false);
}

bool PhoneBookStore::open()
{
    if (m_open)
        return true;
    QSqlDatabase db = QSqlDatabase::contains(m_connection)
                          ? QSqlDatabase::database(m_connection, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(m_path);
    // Another connection (the import) may hold the write lock for a moment.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    if (!db.open()) {
        m_error = db.lastError().text();
        return false;
    }
    // One transaction for the whole schema: a new file then costs one journal sync instead of one per
    // table and index, which is most of the time of a first import. An existing file changes nothing here.
    QSqlQuery(db).exec(QStringLiteral("begin"));
    if (!createMissingTables() || !readSchema()) {
        QSqlQuery(db).exec(QStringLiteral("rollback"));
        db.close();
        return false;
    }
    createIndexes();
    if (!QSqlQuery(db).exec(QStringLiteral("commit"))) {
        m_error = db.lastError().text();
        QSqlQuery(db).exec(QStringLiteral("rollback"));
        db.close();
        return false;
    }
    m_open = true;
    m_error.clear();
    return true;
}

bool PhoneBookStore::createMissingTables()
{
    QSqlQuery query(database());
    for (const char* statement : {kCreateGroups, kCreateContacts, kCreateMemberships}) {
        if (!query.exec(sql(statement))) {
            m_error = query.lastError().text();
            return false;
        }
    }
    return true;
}

bool PhoneBookStore::readSchema()
{
    const QSqlDatabase db = database();
    const auto groups = tableColumns(db, QStringLiteral("groups"));
    const auto contacts = tableColumns(db, QStringLiteral("contacts"));
    const auto memberships = tableColumns(db, QStringLiteral("contactsgroup"));
    if (groups.size() < 2 || contacts.size() < 7 || memberships.size() < 3) {
        m_error = QStringLiteral("%1: a phone book table has fewer columns than groups 2, contacts 7, "
                                 "contactsgroup 3")
                      .arg(m_path);
        return false;
    }
    m_noteColumn = identifier(contacts[6].name);
    m_membershipColumn = identifier(memberships[0].name);
    m_membershipAuto = isRowidAlias(memberships, 0);
    m_groupIdAuto = isRowidAlias(groups, 0);
    m_contactIdInteger = hasIntegerAffinity(contacts[0]);
    return true;
}

// Indexes only speed things up: a read-only file without them still works.
void PhoneBookStore::createIndexes()
{
    QSqlQuery query(database());
    for (const char* statement : kIndexes)
        query.exec(sql(statement));
}

bool PhoneBookStore::exec(QSqlQuery& query)
{
    if (query.exec()) {
        m_error.clear();
        return true;
    }
    m_error = query.lastError().text();
    return false;
}

QList<Contact> PhoneBookStore::readContacts(QSqlQuery& query)
{
    QList<Contact> list;
    if (!exec(query))
        return list;
    while (query.next()) {
        list.append({query.value(0).toLongLong(), query.value(1).toString(), query.value(2).toString(),
                     query.value(3).toString(), query.value(4).toString(), query.value(5).toString(),
                     query.value(6).toString()});
    }
    return list;
}

// Ids written by another program may be texts; cast() compares them as numbers. An integer column keeps
// the plain max(), which its index answers without reading the table.
QString PhoneBookStore::nextContactId() const
{
    return m_contactIdInteger ? QStringLiteral("select coalesce(max(id), 0) + 1 from contacts")
                              : QStringLiteral("select coalesce(max(cast(id as integer)), 0) + 1 from contacts");
}

QList<ContactGroup> PhoneBookStore::groups()
{
    QList<ContactGroup> list;
    QSqlQuery query(database());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("select * from \"groups\""));
    if (!exec(query))
        return list;
    while (query.next())
        list.append({query.value(0).toLongLong(), query.value(1).toString()});
    return list;
}

QHash<qint64, int> PhoneBookStore::memberCounts()
{
    QHash<qint64, int> counts;
    QSqlQuery query(database());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("select cast(contactsgroup.groups_id as integer), count(*) from contacts, "
                                 "contactsgroup where contacts.id = cast(contactsgroup.contacts_id as integer) "
                                 "group by 1"));
    if (!exec(query))
        return counts;
    while (query.next())
        counts.insert(query.value(0).toLongLong(), query.value(1).toInt());
    return counts;
}

int PhoneBookStore::contactCount()
{
    QSqlQuery query(database());
    query.prepare(QStringLiteral("select count(*) from contacts"));
    return exec(query) && query.next() ? query.value(0).toInt() : 0;
}

QList<Contact> PhoneBookStore::contacts()
{
    QSqlQuery query(database());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("select * from contacts"));
    return readContacts(query);
}

QList<Contact> PhoneBookStore::groupContacts(qint64 groupId)
{
    QSqlQuery query(database());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("select contacts.* from contacts, contactsgroup "
                                 "where contacts.id = cast(contactsgroup.contacts_id as integer) "
                                 "and contactsgroup.groups_id = cast(? as integer)"));
    query.addBindValue(groupId);
    return readContacts(query);
}

// A membership of a group that no longer exists counts as none.
QList<Contact> PhoneBookStore::ungroupedContacts()
{
    QSqlQuery query(database());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("select * from contacts where cast(id as integer) not in (select "
                                 "cast(contactsgroup.contacts_id as integer) from contactsgroup, \"groups\" where "
                                 "cast(contactsgroup.groups_id as integer) = cast(\"groups\".id as integer))"));
    return readContacts(query);
}

std::optional<qint64> PhoneBookStore::groupIdByName(const QString& name)
{
    QSqlQuery query(database());
    query.prepare(QStringLiteral("select id from \"groups\" where groupword = ?"));
    query.addBindValue(name);
    if (exec(query) && query.next())
        return query.value(0).toLongLong();
    return std::nullopt;
}

std::optional<ContactGroup> PhoneBookStore::groupById(qint64 id)
{
    QSqlQuery query(database());
    query.prepare(QStringLiteral("select * from \"groups\" where id = cast(? as integer)"));
    query.addBindValue(id);
    if (exec(query) && query.next())
        return ContactGroup{query.value(0).toLongLong(), query.value(1).toString()};
    return std::nullopt;
}

std::optional<Contact> PhoneBookStore::contactByName(const QString& name)
{
    QSqlQuery query(database());
    query.prepare(QStringLiteral("select * from contacts where name = ? limit 1"));
    query.addBindValue(name);
    const QList<Contact> found = readContacts(query);
    return found.isEmpty() ? std::nullopt : std::optional<Contact>(found.first());
}

std::optional<Contact> PhoneBookStore::contactById(qint64 id)
{
    QSqlQuery query(database());
    query.prepare(QStringLiteral("select * from contacts where id = cast(? as integer) limit 1"));
    query.addBindValue(id);
    const QList<Contact> found = readContacts(query);
    return found.isEmpty() ? std::nullopt : std::optional<Contact>(found.first());
}

QList<qint64> PhoneBookStore::groupIdsOfContact(qint64 contactId)
{
    QList<qint64> ids;
    QSqlQuery query(database());
    query.prepare(QStringLiteral("select * from contactsgroup where contacts_id = cast(? as integer)"));
    query.addBindValue(contactId);
    if (!exec(query))
        return ids;
    while (query.next())
        ids.append(query.value(2).toLongLong());
    return ids;
}

QStringList PhoneBookStore::groupNamesOfContact(qint64 contactId)
{
    QStringList names;
    for (const qint64 id : groupIdsOfContact(contactId)) {
        if (const auto group = groupById(id))
            names.append(group->name);
    }
    return names;
}

bool PhoneBookStore::nameExists(const QString& name)
{
    QSqlQuery query(database());
    query.prepare(QStringLiteral("select count(*) from contacts where name = ?"));
    query.addBindValue(name);
    return exec(query) && query.next() && query.value(0).toInt() > 0;
}

bool PhoneBookStore::isMember(qint64 contactId, qint64 groupId)
{
    QSqlQuery query(database());
    query.prepare(QStringLiteral("select 1 from contactsgroup where contacts_id = cast(? as integer) "
                                 "and groups_id = cast(? as integer) limit 1"));
    query.addBindValue(contactId);
    query.addBindValue(groupId);
    return exec(query) && query.next();
}

bool PhoneBookStore::groupExists(const QString& name)
{
    QSqlQuery query(database());
    query.prepare(QStringLiteral("select count(*) from \"groups\" where groupword = ?"));
    query.addBindValue(name);
    return exec(query) && query.next() && query.value(0).toInt() > 0;
}

QList<Contact> PhoneBookStore::search(const QString& text)
{
    // Matching anywhere, with numbers compared by their digits, is no LIKE pattern: every contact is read
    // and tested here (10,000 contacts take a few milliseconds).
    const ContactSearch search(text);
    QList<Contact> found = contacts();
    found.removeIf([&search](const Contact& c) { return !search.matches(c.name, c.mobile); });
    return found;
}

bool PhoneBookStore::setContactGroup(qint64 contactId, std::optional<qint64> groupId)
{
    QSqlDatabase db = database();
    if (!db.transaction()) {
        m_error = db.lastError().text();
        return false;
    }
    const bool ok = dropMemberships(contactId) && (!groupId || addMembership(contactId, *groupId));
    if (ok && db.commit())
        return true;
    db.rollback();
    return false;
}

bool PhoneBookStore::addContact(const Contact& contact, std::optional<qint64> groupId, qint64* newId)
{
    QSqlDatabase db = database();
    if (!db.transaction()) {
        m_error = db.lastError().text();
        return false;
    }
    QSqlQuery next(db);
    next.prepare(nextContactId());
    if (!exec(next) || !next.next()) {
        db.rollback();
        return false;
    }
    const qint64 id = next.value(0).toLongLong();
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("insert into contacts(id, name, mobile, office, home, email, %1) "
                                  "values(?, ?, ?, ?, ?, ?, '')")
                       .arg(m_noteColumn));
    for (const QVariant& v : {QVariant(id), text(contact.name), text(contact.mobile), text(contact.office),
                              text(contact.home), text(contact.email)})
        insert.addBindValue(v);
    const bool ok = exec(insert) && (!groupId || addMembership(id, *groupId));
    if (!ok || !db.commit()) {
        if (ok)
            m_error = db.lastError().text();
        db.rollback();
        return false;
    }
    if (newId)
        *newId = id;
    return true;
}

bool PhoneBookStore::updateContact(const Contact& contact)
{
    QSqlQuery query(database());
    query.prepare(QStringLiteral("update contacts set name = ?, mobile = ?, office = ?, home = ?, email = ? "
                                 "where id = cast(? as integer)"));
    for (const QVariant& v : {text(contact.name), text(contact.mobile), text(contact.office), text(contact.home),
                              text(contact.email), QVariant(contact.id)})
        query.addBindValue(v);
    return exec(query) && query.numRowsAffected() > 0;
}

bool PhoneBookStore::dropMemberships(qint64 contactId)
{
    QSqlQuery query(database());
    query.prepare(QStringLiteral("delete from contactsgroup where contacts_id = cast(? as integer)"));
    query.addBindValue(contactId);
    return exec(query);
}

bool PhoneBookStore::deleteContact(qint64 contactId)
{
    QSqlDatabase db = database();
    db.transaction();
    QSqlQuery query(db);
    query.prepare(QStringLiteral("delete from contacts where id = cast(? as integer)"));
    query.addBindValue(contactId);
    const bool ok = dropMemberships(contactId) && exec(query) && query.numRowsAffected() > 0;
    if (ok && db.commit())
        return true;
    db.rollback();
    return false;
}

bool PhoneBookStore::addMembership(qint64 contactId, qint64 groupId)
{
    QSqlQuery query(database());
    if (m_membershipAuto) {
        query.prepare(QStringLiteral("insert into contactsgroup(contacts_id, groups_id) values(?, ?)"));
    } else {
        query.prepare(QStringLiteral("insert into contactsgroup(%1, contacts_id, groups_id) "
                                     "values((select coalesce(max(cast(%1 as integer)), 0) + 1 from contactsgroup), "
                                     "?, ?)")
                          .arg(m_membershipColumn));
    }
    query.addBindValue(contactId);
    query.addBindValue(groupId);
    return exec(query);
}

bool PhoneBookStore::createGroup(const QString& name)
{
    QSqlQuery query(database());
    if (m_groupIdAuto)
        query.prepare(QStringLiteral("insert into \"groups\"(groupword) values(?)"));
    else
        query.prepare(QStringLiteral("insert into \"groups\"(id, groupword) "
                                     "values((select coalesce(max(cast(id as integer)), 0) + 1 from \"groups\"), ?)"));
    query.addBindValue(name);
    return exec(query);
}

bool PhoneBookStore::renameGroup(const QString& oldName, const QString& newName)
{
    QSqlQuery query(database());
    query.prepare(QStringLiteral("update \"groups\" set groupword = ? where groupword = ?"));
    query.addBindValue(newName);
    query.addBindValue(oldName);
    return exec(query) && query.numRowsAffected() > 0;
}

// Every group of that name goes with its memberships (a file made elsewhere may hold two).
bool PhoneBookStore::deleteGroup(const QString& name)
{
    QSqlDatabase db = database();
    QSqlQuery ids(db);
    ids.prepare(QStringLiteral("select id from \"groups\" where groupword = ?"));
    ids.addBindValue(name);
    if (!exec(ids))
        return false;
    QList<qint64> found;
    while (ids.next())
        found.append(ids.value(0).toLongLong());
    if (found.isEmpty()) {
        m_error = QStringLiteral("no group named \"%1\"").arg(name);
        return false;
    }
    db.transaction();
    QSqlQuery members(db);
    members.prepare(QStringLiteral("delete from contactsgroup where groups_id = cast(? as integer)"));
    bool ok = true;
    for (const qint64 id : found) {
        members.addBindValue(id);
        ok = ok && exec(members);
    }
    QSqlQuery group(db);
    group.prepare(QStringLiteral("delete from \"groups\" where groupword = ?"));
    group.addBindValue(name);
    ok = ok && exec(group);
    if (ok && db.commit())
        return true;
    db.rollback();
    return false;
}

ImportCounts PhoneBookStore::importRecords(const QList<ImportRecord>& records, const std::function<void(int)>& progress,
                                           const std::function<bool()>& cancelled)
{
    ImportCounts counts;
    QSqlDatabase db = database();
    QSqlQuery begin(db);
    // Immediate: the write lock is taken before the next number is read, so no other connection can take
    // the same numbers in between.
    begin.prepare(QStringLiteral("begin immediate"));
    QSqlQuery next(db);
    next.prepare(nextContactId());
    if (!exec(begin) || !exec(next) || !next.next()) {
        for (const ImportRecord& r : records)
            counts.failed += std::any_of(r.begin(), r.end(), [](const QString& t) { return !t.isEmpty(); }) ? 1 : 0;
        counts.total = counts.failed;
        QSqlQuery(db).exec(QStringLiteral("rollback"));
        return counts;
    }
    qint64 id = next.value(0).toLongLong();
    next.finish();
    // Straight through SQLite: binding through QVariant and QSqlQuery costs as much as SQLite's own work
    // for each row, and an address book may bring tens of thousands of them.
    const QByteArray statement = QStringLiteral("insert into contacts(id, name, mobile, office, home, email, %1) "
                                                "values(?, ?, ?, ?, ?, ?, ?)")
                                     .arg(m_noteColumn)
                                     .toUtf8();
    sqlite3* handle = sqliteHandle(db);
    sqlite3_stmt* insert = nullptr;
    QString failure;
    if (!handle || sqlite3_prepare_v2(handle, statement.constData(), -1, &insert, nullptr) != SQLITE_OK) {
        failure = handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QStringLiteral("not an SQLite database");
        insert = nullptr;
    }
    static const char16_t empty[] = u"";
    int done = 0;
    bool stopped = false;
    for (const ImportRecord& record : records) {
        if (++done % 256 == 0) {
            if (cancelled && cancelled()) {
                stopped = true;
                break;
            }
            if (progress)
                progress(done);
        }
        if (std::all_of(record.begin(), record.end(), [](const QString& t) { return t.isEmpty(); }))
            continue;
        ++counts.total;
        bool ok = insert && sqlite3_bind_int64(insert, 1, id) == SQLITE_OK;
        for (int slot = 0; ok && slot < 6; ++slot) {
            const QString& value = record[static_cast<std::size_t>(slot)];
            // Empty, never NULL: the windows and the CSV export read every field as text.
            const void* data = value.isNull() ? static_cast<const void*>(empty) : value.utf16();
            ok = sqlite3_bind_text16(insert, slot + 2, data, static_cast<int>(value.size() * 2), SQLITE_STATIC) ==
                 SQLITE_OK;
        }
        ok = ok && sqlite3_step(insert) == SQLITE_DONE;
        if (insert)
            sqlite3_reset(insert);
        if (ok) {
            ++counts.succeeded;
            ++id;
        } else {
            ++counts.failed;
            if (insert)
                failure = QString::fromUtf8(sqlite3_errmsg(handle));
        }
    }
    sqlite3_finalize(insert);
    if (stopped || (cancelled && cancelled())) {
        QSqlQuery(db).exec(QStringLiteral("rollback"));
        return {};
    }
    QSqlQuery commit(db);
    commit.prepare(QStringLiteral("commit"));
    if (!exec(commit)) {
        QSqlQuery(db).exec(QStringLiteral("rollback"));
        counts.failed = counts.total;
        counts.succeeded = 0;
    } else if (counts.failed > 0) {
        m_error = failure;
    }
    if (progress)
        progress(static_cast<int>(records.size()));
    return counts;
}
