#pragma once

#include "PhoneBookStore.h"

#include <QList>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>

class QSqlQuery;

struct sqlite3_stmt;
class SmsStore;

// One message of the local store.
// Where a sent message stands with its delivery report.
namespace SmsDelivery {
inline constexpr int NotAsked = -1; // sent without a report asked for, or before the store kept this
inline constexpr int Pending = 0;   // a report was asked for; none came yet
inline constexpr int Delivered = 1;
inline constexpr int Failed = 2;
inline constexpr int Trying = 3; // a report came: the centre is still trying, a final one follows
} // namespace SmsDelivery

struct SmsRecord {
    qint64 id = 0; // the row's rowid; 0 before it is stored
    int state = 0;
    QString number;
    QString content;
    QString time;
    int box = -1;          // SmsBox; -1: no folder
    bool reported = false; // a delivery report arrived for this sent message
    int reference = -1;    // the message reference the card gave when it was sent (TP-MR), -1 none
    int delivery = SmsDelivery::NotAsked;
    QString deliveredAt; // when the report says the message was delivered (or given up), "yyyy-MM-dd hh:mm:ss"
};

// One read of the store's messages in rowid order, made by SmsStore::reading(). Its statement is made on
// the store's thread; next() reads through SQLite's own handle, so it may run on one other thread (a
// hundred thousand messages are read there while their rows are built) as long as nothing else uses the
// store until the reading is done with. A failure is also the store's lastError() after that.
class SmsReading
{
public:
    ~SmsReading();
    SmsReading(const SmsReading&) = delete;
    SmsReading& operator=(const SmsReading&) = delete;

    // Up to `count` further records; an empty list at the end, or on failure (error() then says why).
    QList<SmsRecord> next(qsizetype count);
    QString error() const { return m_error; }

private:
    friend class SmsStore;
    // `query` gives the rowid first, the state at `stateColumn`, then number, content and time; the
    // later columns are found by name.
    SmsReading(SmsStore* store, sqlite3_stmt* query, int stateColumn);
    QString text(int column) const;

    SmsStore* m_store;
    sqlite3_stmt* m_query;
    int m_state;
    int m_box = -1;
    int m_reported = -1;
    int m_reference = -1;
    int m_delivery = -1;
    int m_deliveredAt = -1;
    bool m_done = false;
    QString m_error;
};

// The `sms` table of Derudiz.db3, the one local store of messages. The first five columns keep the
// positions every reader of the table relies on; what the program needs besides follows them:
//
//   0 id (integer primary key)  1 state (integer)  2 number  3 content  4 time (texts)
//   5 box (integer; null: no folder)  6 reported (0/1)  7 reference (integer, -1 none)
//   8 delivery (SmsDelivery)  9 delivered (text: the report's time)
//
// A table that has only the first five columns (made by another program) is read by position and
// upgraded in place: the later columns are added and each message's box is set from its state (1 or 2
// inbox, 3 send box, 4 draft box). Rows are named by their rowid. Every value is bound.
//
// One store is one connection and belongs to the thread that made it; another thread makes its own.
class SmsStore
{
public:
    explicit SmsStore(const QString& path = QString::fromLatin1(PhoneBookStore::DefaultFile));

    // Opens the file (creating it and the missing tables, upgrading a five-column sms table). False, with
    // the reason in lastError(), when the file cannot be opened or the table has fewer than five columns.
    bool open();
    bool isOpen() const { return m_open; }
    QString lastError() const { return m_error; }
    // The database file, as given.
    QString path() const { return m_book.path(); }
    // The phone book of the same file, on the same connection.
    PhoneBookStore& book() { return m_book; }
    // True when open() added the columns after the fifth to an existing table.
    bool upgraded() const { return m_upgraded; }

    QList<SmsRecord> all();
    // A read of every message, handed over in parts (see SmsReading); nothing, with the reason in
    // lastError(), when the statement cannot be made. Its records carry what the message list shows (id,
    // state, number, content, time, box, report mark); the delivery of sent messages is left out
    // (reference -1, delivery NotAsked, no delivery time): byId() reads it for the one message asked about.
    std::unique_ptr<SmsReading> reading();
    std::optional<SmsRecord> byId(qint64 id);
    int unreadCount();

    // Inserts the records in one transaction; each gets its id.
    bool add(QList<SmsRecord>& records);
    bool add(SmsRecord& record);
    // Each of these writes at once, in one transaction; false when the statement failed.
    bool setBox(const QList<qint64>& ids, int box);
    bool setState(qint64 id, int state);
    bool remove(const QList<qint64>& ids);
    // A status report for `reference` (TP-ST `status`, time stamp `time`): the newest sent message with that
    // reference still waiting for its report takes it, delivered (status below 32), still pending (32..63: the
    // centre keeps trying, a later report follows) or failed (64 and above); its id, or nothing.
    std::optional<qint64> markReported(int reference, int status = 0, const QString& time = QString());

    // Messages of the card the program has taken in (or put there itself), by messageKey(): a message
    // whose delete from the card failed is not taken in twice, also after a restart.
    static QString messageKey(const QString& number, const QString& time, const QString& text);
    bool isKnownCardMessage(const QString& key);
    bool rememberCardMessages(const QStringList& keys);

private:
    friend class SmsReading;
    // `columns` give the rowid first and the state at `stateColumn`, the number, content and time after it.
    std::unique_ptr<SmsReading> prepare(const QString& columns, int stateColumn, const QString& where,
                                        const QVariantList& values);
    bool ensureTable();
    QList<SmsRecord> select(const QString& where, const QVariantList& values);
    bool upgrade(const QStringList& columns);
    bool exec(class QSqlQuery& query);
    bool run(const QString& statement, const QList<qint64>& ids, const QVariant& first);
    // Runs `statement` once for each of `rows` rows, `bind` giving a row its values, in one transaction: every
    // row or none.
    bool runRows(const QString& statement, qsizetype rows, const std::function<void(QSqlQuery&, qsizetype)>& bind);

    PhoneBookStore m_book;
    QString m_error;
    bool m_open = false;
    bool m_upgraded = false;
    QString m_stateColumn;
    QString m_listColumns; // what reading() selects: rowid, the second to fifth column by position, box, reported
};
