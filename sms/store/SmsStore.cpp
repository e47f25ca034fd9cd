/*
 * Keeps the program's messages in the SQLite `sms` table, on the same connection as the phone
 * book. open() creates the tables, reads the table's column names, keeps the quoted state column
 * and the list's column set, then has upgrade() add any missing later columns in one transaction.
 * It must succeed before the other calls, because unreadCount(), setState(), markReported() and
 * reading() build their SQL from what it recorded. Reads go straight to SQLite through prepare()
 * into an SmsReading, which finds the later columns by name. Writes go through QSqlQuery with
 * bound values, and a batch runs in one transaction; m_error keeps the last failure.
 */
#include "SmsStore.h"

#include "SmsCodes.h"

#include <QCryptographicHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>
#include <limits>

namespace {

// Only takes effect when no table exists yet; an existing table keeps its own columns, which is
// why the code below reads the first five by position.
const char* const kCreate = "create table if not exists sms(id integer primary key, state integer, number text, "
                            "content text, time text, box integer, reported integer not null default 0, "
                            "reference integer not null default -1, delivery integer not null default -1, "
                            "delivered text)";

// Turns a column name read from the table into an SQL identifier by doubling any inner quote: a"b
// becomes "a""b".
QString quoted(const QString& name)
{
    QString escaped = name;
    escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QStringList columnNames(const QSqlDatabase& db)
{
    QStringList names;
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("pragma table_info(sms)")))
        return names;
    while (query.next())
        names.append(query.value(1).toString());
    return names;
}

// "?,?,?" for `count` bound values.
QString placeholders(qsizetype count)
{
    QStringList marks;
    for (qsizetype i = 0; i < count; ++i)
        marks.append(QStringLiteral("?"));
    return marks.join(QLatin1Char(','));
}

} // namespace

SmsStore::SmsStore(const QString& path) : m_book(path) {}

bool SmsStore::open()
{
    // Once open, the tables are not checked again.
    if (m_open)
        return true;
    if (!m_book.open()) {
        m_error = m_book.lastError();
        return false;
    }
    if (!ensureTable())
        return false;
    m_open = true;
    m_error.clear();
    return true;
}

bool SmsStore::ensureTable()
{
    QSqlQuery query(m_book.database());
    if (!query.exec(QString::fromLatin1(kCreate))) {
        m_error = query.lastError().text();
        return false;
    }
    // Kept apart from the sms table, whose columns other readers rely on; a key is a digest, not the text.
    if (!query.exec(QStringLiteral("create table if not exists sms_card_seen(key text primary key)"))) {
        m_error = query.lastError().text();
        return false;
    }
    const QStringList columns = columnNames(m_book.database());
    if (columns.size() < 5) {
        m_error =
            QStringLiteral("the sms table has %1 columns, fewer than the five every reader needs").arg(columns.size());
        return false;
    }
    // The state is the second column by position, whatever the table calls it; quoted so it can be
    // pasted into statements.
    m_stateColumn = quoted(columns.at(1));
    // For a table whose columns are id, state, number, content, time this gives
    // rowid,"state","number","content","time",box,reported.
    QStringList listed{QStringLiteral("rowid")};
    for (int i = 1; i < 5; ++i)
        listed << quoted(columns.at(i));
    // After upgrade() both exist, whatever the table had before.
    listed << QStringLiteral("box") << QStringLiteral("reported");
    m_listColumns = listed.join(QLatin1Char(','));
    // m_open stays false when the upgrade fails, so a later open() tries again.
    return upgrade(columns);
}

// The columns after the fifth are found by name, wherever a longer table put them.
bool SmsStore::upgrade(const QStringList& columns)
{
    const bool hasBox = columns.contains(QStringLiteral("box"), Qt::CaseInsensitive);
    const bool hasReported = columns.contains(QStringLiteral("reported"), Qt::CaseInsensitive);
    const bool hasReference = columns.contains(QStringLiteral("reference"), Qt::CaseInsensitive);
    const bool hasDelivery = columns.contains(QStringLiteral("delivery"), Qt::CaseInsensitive);
    const bool hasDelivered = columns.contains(QStringLiteral("delivered"), Qt::CaseInsensitive);
    if (hasBox && hasReported && hasReference && hasDelivery && hasDelivered)
        return true;
    QSqlDatabase db = m_book.database();
    // In SQLite an alter table is undone by a rollback, so a failure part-way leaves the table as
    // it was.
    db.transaction();
    QSqlQuery query(db);
    QStringList statements;
    if (!hasBox) {
        // States 1 and 2 map to box 0, 3 to 1, 4 to 2, anything else to null; the cast lets a
        // state kept as text such as '3' match too.
        statements << QStringLiteral("alter table sms add column box integer")
                   << QStringLiteral("update sms set box = case cast(%1 as integer) when 1 then 0 when 2 then 0 "
                                     "when 3 then 1 when 4 then 2 else null end")
                          .arg(m_stateColumn);
    }
    if (!hasReported)
        statements << QStringLiteral("alter table sms add column reported integer not null default 0");
    if (!hasReference)
        statements << QStringLiteral("alter table sms add column reference integer not null default -1");
    if (!hasDelivery)
        statements << QStringLiteral("alter table sms add column delivery integer not null default -1");
    if (!hasDelivered)
        statements << QStringLiteral("alter table sms add column delivered text");
    for (const QString& statement : statements) {
        if (!query.exec(statement)) {
            m_error = query.lastError().text();
            db.rollback();
            return false;
        }
    }
    if (!db.commit()) {
        m_error = db.lastError().text();
        return false;
    }
    m_upgraded = true;
    return true;
}

// A successful statement clears m_error, so lastError() speaks only of the last one.
bool SmsStore::exec(QSqlQuery& query)
{
    if (query.exec()) {
        m_error.clear();
        return true;
    }
    m_error = query.lastError().text();
    return false;
}

QList<SmsRecord> SmsStore::all()
{
    return select(QString(), {});
}

// Only the columns the list shows: every column SQLite hands out costs it a decode per row.
std::unique_ptr<SmsReading> SmsStore::reading()
{
    return prepare(m_listColumns, 1, QString(), {});
}

std::optional<SmsRecord> SmsStore::byId(qint64 id)
{
    // The id is the only bound value; no row gives nullopt.
    const QList<SmsRecord> found = select(QStringLiteral(" where rowid = ?"), {id});
    return found.isEmpty() ? std::nullopt : std::optional<SmsRecord>(found.first());
}

// Straight through SQLite: a QVariant for each value and a QSqlQuery step for each row cost more than
// SQLite's own work, and a mailbox may hold a hundred thousand messages.
std::unique_ptr<SmsReading> SmsStore::prepare(const QString& columns, int stateColumn, const QString& where,
                                              const QVariantList& values)
{
    // `where` must start with a space, as " where rowid = ?" does; rows always come in rowid
    // order.
    const QByteArray statement = QStringLiteral("select %1 from sms%2 order by rowid").arg(columns, where).toUtf8();
    sqlite3* handle = PhoneBookStore::sqliteHandle(m_book.database());
    sqlite3_stmt* query = nullptr;
    // sqlite3_finalize() on a null statement does nothing, so the error path can call it either
    // way.
    if (!handle || sqlite3_prepare_v2(handle, statement.constData(), -1, &query, nullptr) != SQLITE_OK) {
        m_error = handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QStringLiteral("not an SQLite database");
        sqlite3_finalize(query);
        return nullptr;
    }
    // Every value is bound as a 64-bit integer, in order from index 1.
    for (int i = 0; i < values.size(); ++i)
        sqlite3_bind_int64(query, i + 1, values[i].toLongLong());
    // The reading owns the statement from here on and finalizes it in its destructor.
    return std::unique_ptr<SmsReading>(new SmsReading(this, query, stateColumn));
}

QList<SmsRecord> SmsStore::select(const QString& where, const QVariantList& values)
{
    // After the rowid, "*" repeats the table's first column, its own id: the state is the third.
    const std::unique_ptr<SmsReading> reading = prepare(QStringLiteral("rowid, *"), 2, where, values);
    // The largest count reads every row in one call.
    return reading ? reading->next(std::numeric_limits<qsizetype>::max()) : QList<SmsRecord>();
}

SmsReading::SmsReading(SmsStore* store, sqlite3_stmt* query, int stateColumn)
    : m_store(store), m_query(query), m_state(stateColumn)
{
    // rowid first, then the table's own columns by position; the later ones by name.
    for (int column = 0; column < sqlite3_column_count(query); ++column) {
        const char* name = sqlite3_column_name(query, column);
        if (qstricmp(name, "box") == 0)
            m_box = column;
        else if (qstricmp(name, "reported") == 0)
            m_reported = column;
        else if (qstricmp(name, "reference") == 0)
            m_reference = column;
        else if (qstricmp(name, "delivery") == 0)
            m_delivery = column;
        else if (qstricmp(name, "delivered") == 0)
            m_deliveredAt = column;
    }
}

SmsReading::~SmsReading()
{
    sqlite3_finalize(m_query);
}

QList<SmsRecord> SmsReading::next(qsizetype count)
{
    QList<SmsRecord> records;
    if (m_done)
        return records;
    // Capped so that all(), which asks for the largest count, does not reserve that much memory.
    records.reserve(std::min<qsizetype>(count, 4096));
    int rc = SQLITE_ROW;
    // rc starts as SQLITE_ROW, so a call that stops because `count` was reached leaves it there
    // and the reading stays open.
    while (records.size() < count && (rc = sqlite3_step(m_query)) == SQLITE_ROW) {
        SmsRecord r;
        r.id = sqlite3_column_int64(m_query, 0);
        // Number, content and time follow the state at the next three positions.
        r.state = sqlite3_column_int(m_query, m_state);
        r.number = text(m_state + 1);
        r.content = text(m_state + 2);
        r.time = text(m_state + 3);
        // A missing box column or a null value both give SmsBox::None.
        r.box = m_box < 0 || sqlite3_column_type(m_query, m_box) == SQLITE_NULL ? SmsBox::None
                                                                                : sqlite3_column_int(m_query, m_box);
        r.reported = m_reported >= 0 && sqlite3_column_int(m_query, m_reported) != 0;
        r.reference = m_reference >= 0 ? sqlite3_column_int(m_query, m_reference) : -1;
        r.delivery = m_delivery >= 0 ? sqlite3_column_int(m_query, m_delivery) : SmsDelivery::NotAsked;
        if (m_deliveredAt >= 0)
            r.deliveredAt = text(m_deliveredAt);
        records.append(std::move(r));
    }
    // Example: three rows read two at a time; the first call returns two with rc still ROW, the
    // second steps the third row, then DONE, marks the reading done and returns one, and a third
    // call returns empty.
    if (rc == SQLITE_ROW)
        return records;
    m_done = true;
    // On a step failure the rows gathered in this call are dropped and the error goes both to the
    // reading and to the store.
    if (rc != SQLITE_DONE) {
        m_error = QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(m_query)));
        m_store->m_error = m_error;
        records.clear();
    } else {
        m_store->m_error.clear();
    }
    return records;
}

// SQLite keeps the texts in UTF-8: read as such, they are decoded once, by Qt. A null value stays a null
// string; sqlite3_column_bytes() is asked after sqlite3_column_text(), as SQLite wants it.
QString SmsReading::text(int column) const
{
    const auto* chars = reinterpret_cast<const char*>(sqlite3_column_text(m_query, column));
    if (!chars)
        return QString();
    return QString::fromUtf8(chars, sqlite3_column_bytes(m_query, column));
}

int SmsStore::unreadCount()
{
    QSqlQuery query(m_book.database());
    // The cast lets a state kept as text still count as unread.
    query.prepare(
        QStringLiteral("select count(*) from sms where cast(%1 as integer) = ? and box = ?").arg(m_stateColumn));
    query.addBindValue(SmsState::Unread);
    query.addBindValue(SmsBox::Inbox);
    if (!exec(query) || !query.next())
        return 0;
    return query.value(0).toInt();
}

bool SmsStore::add(SmsRecord& record)
{
    // The single record goes through the list form; only its new id is copied back.
    QList<SmsRecord> one{record};
    if (!add(one))
        return false;
    record.id = one.first().id;
    return true;
}

bool SmsStore::add(QList<SmsRecord>& records)
{
    // Column names are read again on each call, so the first four value columns go by position
    // whatever they are named.
    const QStringList names = columnNames(m_book.database());
    if (names.size() < 5) {
        m_error = QStringLiteral("the sms table is gone");
        return false;
    }
    QStringList columns;
    for (int i = 1; i < 5; ++i)
        columns << quoted(names.at(i));
    columns << QStringLiteral("box") << QStringLiteral("reported") << QStringLiteral("reference")
            << QStringLiteral("delivery") << QStringLiteral("delivered");
    QSqlDatabase db = m_book.database();
    db.transaction();
    QSqlQuery query(db);
    query.prepare(
        QStringLiteral("insert into sms(%1) values(%2)").arg(columns.join(QLatin1Char(',')), placeholders(9)));
    for (SmsRecord& r : records) {
        query.addBindValue(r.state);
        query.addBindValue(r.number);
        query.addBindValue(r.content);
        query.addBindValue(r.time);
        // A negative box and an empty delivery time are stored as null.
        query.addBindValue(r.box < 0 ? QVariant() : QVariant(r.box));
        query.addBindValue(r.reported ? 1 : 0);
        query.addBindValue(r.reference);
        query.addBindValue(r.delivery);
        query.addBindValue(r.deliveredAt.isEmpty() ? QVariant() : QVariant(r.deliveredAt));
        // One failed row rolls back every row of the call.
        if (!exec(query)) {
            db.rollback();
            return false;
        }
        r.id = query.lastInsertId().toLongLong();
    }
    if (!db.commit()) {
        m_error = db.lastError().text();
        return false;
    }
    return true;
}

bool SmsStore::runRows(const QString& statement, qsizetype rows, const std::function<void(QSqlQuery&, qsizetype)>& bind)
{
    QSqlDatabase db = m_book.database();
    db.transaction();
    QSqlQuery query(db);
    query.prepare(statement);
    for (qsizetype row = 0; row < rows; ++row) {
        bind(query, row);
        if (!exec(query)) {
            db.rollback();
            return false;
        }
    }
    if (!db.commit()) {
        m_error = db.lastError().text();
        return false;
    }
    return true;
}

bool SmsStore::run(const QString& statement, const QList<qint64>& ids, const QVariant& first)
{
    // A valid `first` is bound before the id; remove() passes an invalid one, so only the id is
    // bound.
    return runRows(statement, ids.size(), [&](QSqlQuery& query, qsizetype row) {
        if (first.isValid())
            query.addBindValue(first);
        query.addBindValue(ids[row]);
    });
}

bool SmsStore::setBox(const QList<qint64>& ids, int box)
{
    // A negative box is bound as a null integer, clearing the row's folder.
    return run(QStringLiteral("update sms set box = ? where rowid = ?"), ids,
               box < 0 ? QVariant(QMetaType::fromType<int>()) : QVariant(box));
}

bool SmsStore::setState(qint64 id, int state)
{
    return run(QStringLiteral("update sms set %1 = ? where rowid = ?").arg(m_stateColumn), {id}, QVariant(state));
}

bool SmsStore::remove(const QList<qint64>& ids)
{
    return run(QStringLiteral("delete from sms where rowid = ?"), ids, QVariant());
}

std::optional<qint64> SmsStore::markReported(int reference, int status, const QString& time)
{
    // Of the sent messages with this reference still waiting for their report, the newest one
    // takes it.
    QSqlQuery query(m_book.database());
    query.prepare(
        QStringLiteral("select rowid from sms where reference = ? and reported = 0 and cast(%1 as integer) = ? "
                       "order by rowid desc limit 1")
            .arg(m_stateColumn));
    query.addBindValue(reference);
    query.addBindValue(SmsState::Sent);
    if (!exec(query) || !query.next())
        return std::nullopt;
    const qint64 id = query.value(0).toLongLong();
    // TP-Status (3GPP TS 23.040 9.2.3.15): below 32 the message was delivered, 32 to 63 the centre is still
    // trying and a final report follows, 64 and above it gave up.
    const bool final = status < 32 || status >= 64;
    const int delivery = status < 32 ? SmsDelivery::Delivered : status < 64 ? SmsDelivery::Trying : SmsDelivery::Failed;
    QSqlQuery update(m_book.database());
    update.prepare(QStringLiteral("update sms set reported = ?, delivery = ?, delivered = ? where rowid = ?"));
    update.addBindValue(final ? 1 : 0);
    update.addBindValue(delivery);
    // The time is stored only with a final report and only when one was given.
    update.addBindValue(final && !time.isEmpty() ? QVariant(time) : QVariant());
    update.addBindValue(id);
    if (!exec(update))
        return std::nullopt;
    return id;
}

QString SmsStore::messageKey(const QString& number, const QString& time, const QString& text)
{
    // The 0x1f separators keep moving characters between fields from giving the same joined text,
    // as long as no field holds that character; the key is 64 hex digits.
    const QString joined = number + QLatin1Char('\x1f') + time + QLatin1Char('\x1f') + text;
    return QString::fromLatin1(QCryptographicHash::hash(joined.toUtf8(), QCryptographicHash::Sha256).toHex());
}

bool SmsStore::isKnownCardMessage(const QString& key)
{
    QSqlQuery query(m_book.database());
    query.prepare(QStringLiteral("select 1 from sms_card_seen where key = ?"));
    query.addBindValue(key);
    // A failing query also answers false, as for an unknown key.
    return exec(query) && query.next();
}

bool SmsStore::rememberCardMessages(const QStringList& keys)
{
    // A key already remembered is skipped instead of failing the transaction.
    return runRows(QStringLiteral("insert or ignore into sms_card_seen(key) values(?)"), keys.size(),
                   [&](QSqlQuery& query, qsizetype row) { query.addBindValue(keys[row]); });
}
