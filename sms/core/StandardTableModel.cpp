/*
 * Holds messages as six text columns: a blank checkable cell, number, content, time, state code
 * and an optional box code. Rows come from three sources. loadDB and appendRecords load the
 * SmsStore and keep the store id and reported flag in roles of column 0. readCard and
 * appendCardMessages keep each card index in a role. loadFile and loadBytes read a binary mailbox
 * file that write and saveFile produce. Ticks live in checkedList as persistent indexes, read and
 * changed through CheckedList rather than the items. Large batches run inside inOneReset.
 * deleteChecked and the SmsStore callers change the store first and the rows only after it
 * succeeds.
 */
#include "StandardTableModel.h"

#include "CardApi.h"
#include "CheckedList.h"
#include "LangTable.h"
#include "Log.h"
#include "SmsCodes.h"
#include "SmsStore.h"
#include "devcommand.h"

#include <QDataStream>
#include <QFile>
#include <QIcon>
#include <QSaveFile>
#include <QSet>
#include <QSignalBlocker>

#include <algorithm>

namespace {

QIcon stateIcon(int state)
{
    static const QIcon icons[4] = {
        QIcon(QStringLiteral(":/images/SMSRead.ICO")), QIcon(QStringLiteral(":/images/SMSUnread.ICO")),
        QIcon(QStringLiteral(":/images/SMSSendReported.ico")), QIcon(QStringLiteral(":/images/SMSSendFailed.ico"))};
    // States 1 to 4 map to icons[0] to icons[3]; state 3, for example, gives icons[2]. Any other
    // state gives no icon.
    return state >= 1 && state <= 4 ? icons[state - 1] : QIcon();
}

QString boxText(int box)
{
    // A negative box yields empty text.
    return box < 0 ? QString() : QString::number(box);
}

QString devText(const DevChar* text)
{
    // The device text is read as null-terminated UTF-16; a null pointer gives an empty string.
    return text ? QString::fromUtf16(reinterpret_cast<const char16_t*>(text)) : QString();
}

} // namespace

StandardTableModel::StandardTableModel(QObject* parent) : QStandardItemModel(parent)
{
    initHeader();
}

StandardTableModel::~StandardTableModel() = default;

void StandardTableModel::initHeader()
{
    setHorizontalHeaderLabels({langText(Lang::Name), langText(Lang::Number), langText(Lang::Content),
                               langText(Lang::Time), QStringLiteral("状态"), QStringLiteral("信箱")});
    // This also resets the file name, which is why loadBytes keeps the current name and restores
    // it after calling this.
    m_fileName = QStringLiteral("mailbox.dat");
}

QVariant StandardTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    // Only the check state of column 0 and display text are answered; every other role, decoration
    // included, gives an empty QVariant.
    if (role == Qt::CheckStateRole) {
        if (index.column() != 0)
            return {};
        return CheckedList::state(checkedList, index);
    }
    if (role == Qt::DisplayRole)
        return QStandardItemModel::data(index, role);
    return {};
}

bool StandardTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Only check state changes on column 0 act; any other call changes nothing but still returns
    // true.
    if (role != Qt::CheckStateRole || !index.isValid() || index.column() != 0)
        return true;
    // apply reports each index whose tick it changed through this lambda, so views repaint that
    // box.
    CheckedList::apply(this, checkedList, index, value.toInt(), [this](const QModelIndex& changed) {
        emit dataChanged(changed, changed, {Qt::CheckStateRole});
    });
    return true;
}

Qt::ItemFlags StandardTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.column() == 0)
        return Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

void StandardTableModel::appendTexts(const QStringList& texts, bool withIcon)
{
    QList<QStandardItem*> row;
    row.reserve(texts.size());
    for (const QString& text : texts)
        row.append(new QStandardItem(text));
    // Needs at least one text; with withIcon, column 2 must exist too.
    row.first()->setCheckable(true);
    if (withIcon)
        row[2]->setIcon(stateIcon(texts.value(4).toInt()));
    // phoneList gets every appended number, empty or repeated; nothing here removes entries when
    // rows go.
    phoneList.append(texts.value(1));
    appendRow(row);
}

bool StandardTableModel::loadDB(SmsStore& store)
{
    writeLog(QStringLiteral("void StandardTableModel::loadDB()"));
    // On a failed open or read, the model is left as it was.
    if (!store.open())
        return false;
    const QList<SmsRecord> records = store.all();
    if (!store.lastError().isEmpty())
        return false;
    appendRecords(records);
    return true;
}

void StandardTableModel::appendRecords(const QList<SmsRecord>& records)
{
    // Up to BulkChange records are appended with normal per-row signals; larger batches trigger a
    // single reset.
    if (records.size() <= BulkChange) {
        for (const SmsRecord& r : records)
            appendRecord(r);
        return;
    }
    inOneReset([&] {
        for (const SmsRecord& r : records)
            appendRecord(r);
    });
}

void StandardTableModel::appendRecord(const SmsRecord& r)
{
    // The first cell holds a blank for the check box. Records with a negative box get only five
    // cells, so count never matches them.
    QStringList texts{QStringLiteral(" "), r.number, r.content, r.time, QString::number(r.state)};
    if (r.box >= 0)
        texts.append(boxText(r.box));
    appendTexts(texts, false);
    // This is the row appendTexts just added.
    QStandardItem* first = item(rowCount() - 1, 0);
    first->setData(r.id, IdRole);
    first->setData(r.reported, ReportedRole);
}

int StandardTableModel::readCard(QList<CardMessage>* messages)
{
    DevMessageRecord* records = nullptr;
    int count = 0;
    const int rc = cardApi().read(DEV_READ_MESSAGES, &records, &count);
    // A device error is returned unchanged and messages is left untouched; a null records pointer
    // also ends the loop.
    if (rc != DEV_OK)
        return rc;
    for (int i = 0; i < count && records; ++i) {
        const DevMessageRecord& r = records[i];
        messages->append({r.word0, r.word1, r.status, devText(r.number), devText(r.text), devText(r.time)});
    }
    return DEV_OK;
}

void StandardTableModel::appendCardMessages(const QList<CardMessage>& messages)
{
    for (const CardMessage& m : messages) {
        QStringList texts{QStringLiteral(" "), m.number, m.text, m.time, QString::number(m.state)};
        // boxOfState gives the folder for the card state; a negative result means the row gets no
        // box cell.
        const int box = boxOfState(m.state, false);
        if (box >= 0)
            texts.append(boxText(box));
        appendTexts(texts, false);
        item(rowCount() - 1, 0)->setData(m.index, CardIndexRole);
    }
}

int StandardTableModel::readMessage()
{
    writeLog(QStringLiteral(" StandardTableModel::readMessage()"));
    QList<CardMessage> messages;
    // Any non-zero code counts as failure, so the result is either that error code or, on success,
    // the number of rows added.
    if (const int rc = readCard(&messages))
        return rc;
    appendCardMessages(messages);
    return static_cast<int>(messages.size());
}

StandardTableModel::LoadResult StandardTableModel::loadFile(const QString& fileName)
{
    // An empty argument keeps the previous name, which is "mailbox.dat" unless set otherwise.
    if (!fileName.isEmpty())
        m_fileName = fileName;
    if (m_fileName.isEmpty())
        return LoadResult::Missing;
    QFile file(m_fileName);
    // A file that cannot be opened reports Missing and leaves the rows untouched.
    if (!file.open(QIODevice::ReadOnly))
        return LoadResult::Missing;
    const LoadResult result = loadBytes(file.readAll());
    if (result == LoadResult::Damaged)
        writeLog(QStringLiteral("%1 is damaged: %2 messages read").arg(m_fileName).arg(rowCount()));
    return result;
}

StandardTableModel::LoadResult StandardTableModel::loadBytes(const QByteArray& bytes)
{
    QDataStream in(bytes);
    qint32 magic = 0;
    qint16 version = 0;
    in >> magic;
    // The magic and version are read before the stream version is set, as write puts them. Any
    // header failure returns before the existing rows are touched.
    if (in.status() != QDataStream::Ok || magic != Magic)
        return LoadResult::NotMailbox;
    in >> version;
    if (in.status() != QDataStream::Ok)
        return LoadResult::NotMailbox;
    if (version > Version)
        return LoadResult::NewerVersion;

    in.setVersion(QDataStream::Qt_4_5);
    // initHeader below resets the file name, so the current one is kept here and put back
    // afterwards.
    const QString kept = m_fileName;
    // Existing ticks are cleared before the rows they point to are dropped.
    checkedList.clear();
    bool damaged = false;
    inOneReset([&] {
        setRowCount(0);
        QStringList texts;
        // Each row is six strings. Example: two whole rows followed by a third cut inside its
        // content give rows one and two intact, plus a third row with its check text and number
        // and empty content, time, state and box; the result is Damaged.
        while (!in.atEnd() && !damaged) {
            texts.clear();
            for (int column = 0; column < 6; ++column) {
                QString text;
                if (!damaged) {
                    in >> text;
                    // A string cut short reads as empty, as does every one after it (QDataStream stops).
                    damaged = in.status() != QDataStream::Ok;
                }
                texts.append(damaged ? QString() : text);
            }
            // The icon comes from column 4's state. Rows from a file always get six cells, so an
            // empty box text counts in no folder.
            appendTexts(texts, true);
        }
    });
    initHeader();
    m_fileName = kept;
    // A damaged load makes the next saveFile copy the file aside before overwriting it.
    m_fileDamaged = damaged;
    return damaged ? LoadResult::Damaged : LoadResult::Loaded;
}

QByteArray StandardTableModel::serialize() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    write(out);
    return bytes;
}

void StandardTableModel::write(QDataStream& out) const
{
    // The magic and version come before the stream version is set: plain big-endian integers.
    out << Magic << Version;
    out.setVersion(QDataStream::Qt_4_5);
    const int rows = rowCount();
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < 6; ++column) {
            const QStandardItem* cell = item(row, column);
            // A missing cell is written as an empty string, so every row writes exactly the six
            // strings loadBytes reads back.
            out << (cell ? cell->text() : QString(QLatin1String("")));
        }
    }
}

bool StandardTableModel::saveFile(const QString& fileName, QString* error)
{
    if (!fileName.isEmpty())
        m_fileName = fileName;
    if (m_fileName.isEmpty())
        return false;
    // Any older ".damaged" copy is removed first, because QFile::copy does not overwrite. The flag
    // is cleared only when the copy succeeds, so a failed copy is tried again on the next save.
    if (m_fileDamaged && QFile::exists(m_fileName)) {
        const QString aside = m_fileName + QStringLiteral(".damaged");
        QFile::remove(aside);
        if (QFile::copy(m_fileName, aside))
            m_fileDamaged = false;
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the previous mailbox in place.
    QSaveFile file(m_fileName);
    bool written = file.open(QIODevice::WriteOnly);
    if (written) {
        QDataStream out(&file);
        write(out);
        written = out.status() == QDataStream::Ok;
    }
    // When the stream failed, commit is skipped and the uncommitted temporary file is discarded.
    if (!written || !file.commit()) {
        if (error)
            *error = file.errorString();
        writeLog(QStringLiteral("%1 not written: %2").arg(m_fileName, file.errorString()));
        return false;
    }
    return true;
}

bool StandardTableModel::deleteChecked(bool permanently, SmsStore* store)
{
    // A row ticked twice is one row.
    QList<QPersistentModelIndex> ticked;
    QSet<int> rows;
    for (const QPersistentModelIndex& index : std::as_const(checkedList)) {
        // Invalid indexes, whose rows are already gone, are skipped.
        if (index.isValid() && !rows.contains(index.row())) {
            rows.insert(index.row());
            ticked.append(index);
        }
    }
    // The store changes first; if it refuses, the rows stay unchanged and false is returned. Rows
    // with id 0 have no store record and change only in the model.
    if (store) {
        QList<qint64> ids;
        for (const QPersistentModelIndex& index : std::as_const(ticked)) {
            if (const qint64 id = rowId(index.row()))
                ids.append(id);
        }
        const bool written = permanently ? store->remove(ids) : store->setBox(ids, SmsBox::Dustbin);
        if (!written)
            return false;
    }
    // More than BulkChange permanent deletions are rebuilt in one pass instead of removed row by
    // row.
    if (permanently && ticked.size() > BulkChange) {
        removeRowsInBulk(ticked);
        return true;
    }
    // The loop walks a copy. Persistent indexes follow each removeRow, so later rows are still
    // found, and a row ticked twice is invalid by its second turn and skipped.
    const QList<QPersistentModelIndex> copy = checkedList;
    for (const QPersistentModelIndex& index : copy) {
        if (!index.isValid())
            continue;
        if (permanently) {
            removeRow(index.row());
        } else {
            // setText creates the box cell when the row has none.
            setText(index.row(), 5, QString::number(SmsBox::Dustbin));
            setData(index, Qt::Unchecked, Qt::CheckStateRole);
        }
    }
    checkedList.clear();
    return true;
}

// Views see one reset instead of a signal per row; the model's own bookkeeping runs as usual.
void StandardTableModel::inOneReset(const std::function<void()>& work)
{
    beginResetModel();
    {
        // Every signal of the model is blocked during the work, dataChanged to outside listeners
        // included; only the reset signals get through.
        const QSignalBlocker blocker(this);
        work();
    }
    endResetModel();
}

// Removing rows one by one from a large model moves the rows behind each one every time; keeping the rest
// and building the list again costs one pass.
void StandardTableModel::removeRowsInBulk(const QList<QPersistentModelIndex>& ticked)
{
    // The flags are indexed by current row, so every index in ticked must be valid.
    QList<bool> removed(rowCount(), false);
    for (const QPersistentModelIndex& index : ticked)
        removed[index.row()] = true;
    checkedList.clear();
    inOneReset([&] {
        const int columns = columnCount();
        QList<QList<QStandardItem*>> kept;
        kept.reserve(rowCount());
        for (int row = 0; row < rowCount(); ++row) {
            if (removed.at(row))
                continue;
            QList<QStandardItem*> items;
            for (int column = 0; column < columns; ++column)
                items.append(takeItem(row, column));
            while (!items.isEmpty() && !items.last())
                items.removeLast(); // a row without a box cell stays without one
            kept.append(items);
        }
        // This drops every row, which deletes the cells still held by removed rows. Example: rows
        // 0 to 4 with rows 1 and 3 ticked leave old rows 0, 2 and 4 as rows 0, 1 and 2.
        setRowCount(0);
        for (const QList<QStandardItem*>& items : std::as_const(kept))
            appendRow(items);
    });
}

SmsRecord StandardTableModel::record(int row) const
{
    SmsRecord r;
    r.id = rowId(row);
    r.number = text(row, 1);
    r.content = text(row, 2);
    r.time = text(row, 3);
    // A non-numeric state reads as 0, and an empty box cell becomes SmsBox::None.
    r.state = text(row, 4).toInt();
    const QString box = text(row, 5);
    r.box = box.isEmpty() ? SmsBox::None : box.toInt();
    const QStandardItem* first = item(row, 0);
    r.reported = first && first->data(ReportedRole).toBool();
    return r;
}

qint64 StandardTableModel::rowId(int row) const
{
    const QStandardItem* first = item(row, 0);
    // 0 means the row has no store id, as with card and file rows, which never get IdRole.
    return first ? first->data(IdRole).toLongLong() : 0;
}

QString StandardTableModel::text(int row, int column) const
{
    const QStandardItem* cell = item(row, column);
    return cell ? cell->text() : QString();
}

void StandardTableModel::setText(int row, int column, const QString& text)
{
    if (QStandardItem* cell = item(row, column))
        cell->setText(text);
    else
        setItem(row, column, new QStandardItem(text));
}

int StandardTableModel::count(int box, int state) const
{
    const QString boxCode = QString::number(box);
    const QString stateCode = QString::number(state);
    int n = 0;
    for (int row = 0; row < rowCount(); ++row) {
        const QStandardItem* cell = item(row, 5);
        // Codes are compared as text, and state 0 matches any state. For example, count(0, 2)
        // counts rows whose box cell is "0" and whose state is "2".
        if (cell && cell->text() == boxCode && (state == 0 || text(row, 4) == stateCode))
            ++n;
    }
    return n;
}
