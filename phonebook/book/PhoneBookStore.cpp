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
// The joins and the lookups by id and by name. The case-blind indexes of name and mobile number served a
// LIKE prefix search; the search matches anywhere now and reads every row, so they only slowed each insert
// (an import of thousands of contacts most) and files that have them lose them.
const char* const kIndexes[] = {
    "drop index if exists contacts_by_name_nocase",
    "drop index if exists contacts_by_mobile_nocase",
    "create index if not exists contacts_by_id on contacts(id)",
    "create index if not exists contacts_by_name on contacts(name)",
    "create index if not exists contactsgroup_by_contact on contactsgroup(contacts_id)",
    "create index if not exists contactsgroup_by_group on contactsgroup(groups_id)",
    "create index if not exists groups_by_name on \"groups\"(groupword)",
};

// The search's SQL function: name(name, mobile) answers whether the search under way finds the contact.
const char* const kMatcherName = "cardsuite_search_matches";

// SQLite's conversions of a value that is not text, done as Qt's driver and QVariant do them: an integer as
// a qint64, a real as a double and a blob as bytes, each then given as text. Files made elsewhere may hold
// any storage class in any column.
QString nonTextString(int type, qint64 integer, double real, QByteArrayView blob)
{
    switch (type) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qlonglong>(integer)).toString();
    case SQLITE_FLOAT:
        return QVariant(real).toString();
    case SQLITE_BLOB:
        return QString::fromUtf8(blob);
    default:
        return QString();
    }
}

QByteArrayView blobOf(const void* data, int size)
{
    return QByteArrayView(static_cast<const char*>(data), size);
}

// Whether `bytes` is UTF-8 that SQLite and Qt read alike: no overlong forms, surrogates or code points past
// U+10FFFF, and not U+FFFE or U+FFFF, which SQLite reads as U+FFFD. Anything else is left to SQLite's reading.
bool isPlainUtf8(const unsigned char* bytes, qsizetype size)
{
    for (qsizetype i = 0; i < size;) {
        const unsigned char lead = bytes[i];
        const int length = lead < 0x80                   ? 1
                           : lead >= 0xC2 && lead < 0xE0 ? 2
                           : lead >= 0xE0 && lead < 0xF0 ? 3
                           : lead >= 0xF0 && lead < 0xF5 ? 4
                                                         : 0;
        if (length == 0 || i + length > size)
            return false;
        char32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (bytes[i + k] & 0x3F);
        }
        constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE ||
            code == 0xFFFF)
            return false;
        i += length;
    }
    return true;
}

// An argument of the search's SQL function as text, without a copy for the text SQLite holds (nearly every
// name and number); another storage class is converted into `converted`.
QStringView valueText(sqlite3_value* value, QString& converted)
{
    const int type = sqlite3_value_type(value);
    if (type == SQLITE_TEXT) {
        const auto* data = static_cast<const char16_t*>(sqlite3_value_text16(value));
        return data ? QStringView(data, sqlite3_value_bytes16(value) / 2) : QStringView();
    }
    if (type == SQLITE_BLOB)
        converted = nonTextString(type, 0, 0, blobOf(sqlite3_value_blob(value), sqlite3_value_bytes(value)));
    else
        converted = nonTextString(type, sqlite3_value_int64(value), sqlite3_value_double(value), {});
    return converted;
}

// A column of the current row as QVariant::toString() gives what Qt's driver reads (a null string for NULL).
QString columnString(sqlite3_stmt* statement, int column)
{
    const int type = sqlite3_column_type(statement, column);
    if (type == SQLITE_TEXT) {
        // Plain UTF-8 (the file's own encoding, as this program makes it) is decoded from the stored bytes
        // without SQLite's UTF-16 copy; a text that begins with a byte-order mark goes SQLite's way too, as
        // the driver keeps the mark.
        const auto* bytes = sqlite3_column_text(statement, column);
        const int size = sqlite3_column_bytes(statement, column);
        if (bytes && isPlainUtf8(bytes, size) &&
            !(size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF))
            return QString::fromUtf8(reinterpret_cast<const char*>(bytes), size);
        const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(statement, column));
        return text ? QString(reinterpret_cast<const QChar*>(text), sqlite3_column_bytes16(statement, column) / 2)
                    : QString();
    }
    if (type == SQLITE_BLOB)
        return nonTextString(type, 0, 0,
                             blobOf(sqlite3_column_blob(statement, column), sqlite3_column_bytes(statement, column)));
    return nonTextString(type, sqlite3_column_int64(statement, column), sqlite3_column_double(statement, column), {});
}

// A column as QVariant::toLongLong() gives what Qt's driver reads: an id another program wrote as text reads
// as its number.
qint64 columnId(sqlite3_stmt* statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return sqlite3_column_int64(statement, column);
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(statement, column)).toLongLong();
    case SQLITE_NULL:
        return 0;
    default:
        return QVariant(columnString(statement, column)).toLongLong();
    }
}

// A statement on the connection's own handle, finalized when it goes.
class Statement
{
public:
    Statement(sqlite3* handle, const QString& text)
    {
        const QByteArray utf8 = text.toUtf8();
        if (sqlite3_prepare_v2(handle, utf8.constData(), static_cast<int>(utf8.size()), &m_statement, nullptr) !=
            SQLITE_OK) {
            sqlite3_finalize(m_statement);
            m_statement = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    sqlite3_stmt* get() const { return m_statement; }

private:
    sqlite3_stmt* m_statement = nullptr;
};

// The contact of the current row: the id, then up to six texts in field order.
Contact rowContact(sqlite3_stmt* statement, int columns)
{
    Contact c;
    c.id = columnId(statement, 0);
    QString* const fields[] = {&c.name, &c.mobile, &c.office, &c.home, &c.email, &c.note};
    for (int i = 1; i < columns && i <= 6; ++i)
        *fields[i - 1] = columnString(statement, i);
    return c;
}

// The members of one group, the group's id bound as the one value, with the columns asked for. Ids written by
// another program may be texts: cast() compares them as numbers.
QString groupMembers(const char* columns)
{
    return QStringLiteral("select %1 from contacts, contactsgroup "
                          "where contacts.id = cast(contactsgroup.contacts_id as integer) "
                          "and contactsgroup.groups_id = cast(? as integer)")
        .arg(QLatin1String(columns));
}

// The function's user data is the store's slot for the search under way.
void matchContact(sqlite3_context* context, int, sqlite3_value** args)
{
    const ContactSearch* search = *static_cast<const ContactSearch* const*>(sqlite3_user_data(context));
    if (!search) {
        sqlite3_result_error(context, "no phone-book search under way", -1);
        return;
    }
    QString name;
    QString number;
    sqlite3_result_int(context, search->matches(valueText(args[0], name), valueText(args[1], number)) ? 1 : 0);
}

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
    m_matcherInstalled = installMatcher();
    m_open = true;
    m_error.clear();
    return true;
}

// Without the function (another driver, or SQLite refused it) search() tests every contact itself.
bool PhoneBookStore::installMatcher()
{
    sqlite3* handle = sqliteHandle(database());
    return handle && sqlite3_create_function_v2(handle, kMatcherName, 2, SQLITE_UTF16, &m_search, matchContact, nullptr,
                                                nullptr, nullptr) == SQLITE_OK;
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

// Straight through SQLite: Qt's layer makes a QVariant of every value, which costs more than SQLite's own
// work when a list of thousands of contacts is read. Another driver goes through Qt.
QList<Contact> PhoneBookStore::readRows(const QString& statement, std::optional<qint64> bound)
{
    sqlite3* handle = sqliteHandle(database());
    if (!handle) {
        QSqlQuery query(database());
        query.setForwardOnly(true);
        query.prepare(statement);
        if (bound)
            query.addBindValue(*bound);
        return readContacts(query);
    }
    QList<Contact> list;
    const Statement query(handle, statement);
    if (!query.get() || (bound && sqlite3_bind_int64(query.get(), 1, *bound) != SQLITE_OK)) {
        m_error = QString::fromUtf8(sqlite3_errmsg(handle));
        return list;
    }
    const int columns = sqlite3_column_count(query.get());
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(query.get())) == SQLITE_ROW)
        list.append(rowContact(query.get(), columns));
    if (step == SQLITE_DONE)
        m_error.clear();
    else
        m_error = QString::fromUtf8(sqlite3_errmsg(handle));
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
    return readRows(QStringLiteral("select * from contacts"));
}

QList<Contact> PhoneBookStore::groupContacts(qint64 groupId)
{
    return readRows(groupMembers("contacts.*"), groupId);
}

QList<Contact> PhoneBookStore::contactList()
{
    return readRows(QStringLiteral("select id, name, mobile from contacts"));
}

QList<Contact> PhoneBookStore::groupContactList(qint64 groupId)
{
    return readRows(groupMembers("contacts.id, contacts.name, contacts.mobile"), groupId);
}

// A membership of a group that no longer exists counts as none.
QList<Contact> PhoneBookStore::ungroupedContacts()
{
    return readRows(QStringLiteral("select * from contacts where cast(id as integer) not in (select "
                                   "cast(contactsgroup.contacts_id as integer) from contactsgroup, \"groups\" where "
                                   "cast(contactsgroup.groups_id as integer) = cast(\"groups\".id as integer))"));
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
    ContactSearch search(text);
    if (search.findsEveryone())
        return contacts();
    if (!m_matcherInstalled) {
        // Matching anywhere, with numbers compared by their digits, is no LIKE pattern: without the SQL
        // function every contact is read and tested here.
        QList<Contact> found = contacts();
        found.removeIf([&search](const Contact& c) { return !search.matches(c.name, c.mobile); });
        return found;
    }
    // SQLite tests each contact as it steps through the table; only the matching rows become contacts.
    m_search = &search;
    QList<Contact> found =
        readRows(QStringLiteral("select * from contacts where %1(name, mobile)").arg(sql(kMatcherName)));
    m_search = nullptr;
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
            // constData(), not utf16(): the importer's texts are views into its records, which utf16() would
            // copy to end them with a zero that the explicit length makes needless.
            const void* data = value.isNull() ? static_cast<const void*>(empty) : value.constData();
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
