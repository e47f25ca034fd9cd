#include "StandardTableModel.h"

#include "Card.h"
#include "CheckedList.h"
#include "ContactNames.h"
#include "LangTable.h"
#include "Log.h"
#include "SafeSave.h"
#include "SmsCodes.h"
#include "SmsStore.h"

#include <QFile>
#include <QIcon>
#include <QSet>
#include <QSignalBlocker>
#include <QtEndian>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

// The messages a store reading hands from its thread to the model's, part by part, in order.
class RecordPipe
{
public:
    void push(QList<SmsRecord>&& batch)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_batches.push_back(std::move(batch));
        }
        m_changed.notify_one();
    }

    void close()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_closed = true;
        }
        m_changed.notify_one();
    }

    // The next part, waiting for it; nothing once the pipe is closed and empty.
    std::optional<QList<SmsRecord>> pop()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_batches.empty() || m_closed; });
        if (m_batches.empty())
            return std::nullopt;
        QList<SmsRecord> batch = std::move(m_batches.front());
        m_batches.pop_front();
        return batch;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<QList<SmsRecord>> m_batches;
    bool m_closed = false;
};

// A cell whose text is a member rather than an entry of the item's data: QStandardItem keeps each role as a
// variant in a list of its own, and setting the text builds that list, the variant and the list of roles it
// reports changed, three allocations a cell that a model of a hundred thousand messages spares six hundred
// thousand times. The other roles (the icon, the tick box) stay the item's own.
class TextCell final : public QStandardItem
{
public:
    explicit TextCell(const QString& text) : m_text(text) {}

    QStandardItem* clone() const override { return new TextCell(*this); }

    QVariant data(int role) const override
    {
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return m_text;
        return QStandardItem::data(role);
    }

    void setData(const QVariant& value, int role) override
    {
        if (role != Qt::DisplayRole && role != Qt::EditRole) {
            QStandardItem::setData(value, role);
            return;
        }
        QString text = value.toString();
        if (text == m_text && text.isNull() == m_text.isNull())
            return;
        m_text = std::move(text);
        emitDataChanged();
    }

private:
    TextCell(const TextCell& other) : QStandardItem(other), m_text(other.m_text) {}

    QString m_text;
};

QIcon stateIcon(int state)
{
    static const QIcon icons[4] = {
        QIcon(QStringLiteral(":/images/SMSRead.ICO")), QIcon(QStringLiteral(":/images/SMSUnread.ICO")),
        QIcon(QStringLiteral(":/images/SMSSendReported.ico")), QIcon(QStringLiteral(":/images/SMSSendFailed.ico"))};
    return state >= 1 && state <= 4 ? icons[state - 1] : QIcon();
}

// The codes of states and boxes as text; the usual ones without an allocation each.
QString codeText(int code)
{
    static const QString digits[10] = {
        QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
        QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9")};
    if (code < 0)
        return QString();
    return code < 10 ? digits[code] : QString::number(code);
}

// A code as the row keeps it: the usual one-digit ones shared instead of held once per row. ASCII digits only:
// another script's digit four is a text of its own, not the code "4".
QString sharedCode(const QString& text)
{
    if (text.size() == 1 && text.at(0) >= u'0' && text.at(0) <= u'9')
        return codeText(text.at(0).unicode() - u'0');
    return text;
}

QString blankName()
{
    return QStringLiteral(" ");
}

// The strings of mailbox.dat as QDataStream reads a QString at stream version 11, straight from the
// bytes: a big-endian byte count, 0xFFFFFFFF for a null string, then UTF-16 big-endian. An odd count or
// one past the end is damage, as it is for QDataStream.
class MailboxReader
{
public:
    explicit MailboxReader(const QByteArray& bytes)
        : m_at(bytes.constData() + 6), m_end(bytes.constData() + bytes.size())
    {
    }

    bool atEnd() const { return m_at == m_end; }

    bool next(QString* text)
    {
        if (m_end - m_at < 4)
            return false;
        const quint32 count = qFromBigEndian<quint32>(m_at);
        m_at += 4;
        if (count == 0xFFFFFFFF) {
            *text = QString();
            return true;
        }
        if (count % 2 != 0 || count > quint64(m_end - m_at))
            return false;
        *text = QString(qsizetype(count / 2), Qt::Uninitialized);
        qFromBigEndian<char16_t>(m_at, count / 2, text->data());
        m_at += count;
        return true;
    }

private:
    const char* m_at;
    const char* m_end;
};

} // namespace

// The first cell of every row: its text and tick box as any cell (a copy of the cell it is made like, sharing
// that one's data), and what the row carries besides as members: the state and box codes, which columns 4
// and 5 show, and the message's id, report mark and card storage index, read and written through their roles.
// The codes have no cells of their own: two cells fewer for each of a hundred thousand messages to make and to
// free, a third of the time such a list takes to load.
class StandardTableModel::RowCell final : public QStandardItem
{
public:
    static constexpr int Type = QStandardItem::UserType + 1;

    RowCell(const QStandardItem& like, const QString& state, std::optional<QString> box)
        : QStandardItem(like), m_state(state), m_box(std::move(box))
    {
    }

    int type() const override { return Type; }
    QStandardItem* clone() const override { return new RowCell(*this); }

    QVariant data(int role) const override
    {
        switch (role) {
        case StandardTableModel::IdRole:
            return m_id ? QVariant(m_id) : QVariant();
        case StandardTableModel::ReportedRole:
            return m_reported ? QVariant(true) : QVariant();
        case StandardTableModel::CardIndexRole:
            return m_cardIndex ? QVariant(*m_cardIndex) : QVariant();
        default:
            return QStandardItem::data(role);
        }
    }

    void setData(const QVariant& value, int role) override
    {
        switch (role) {
        case StandardTableModel::IdRole:
            m_id = value.toLongLong();
            break;
        case StandardTableModel::ReportedRole:
            m_reported = value.toBool();
            break;
        case StandardTableModel::CardIndexRole:
            m_cardIndex = value.isValid() ? std::optional<int>(value.toInt()) : std::nullopt;
            break;
        default:
            QStandardItem::setData(value, role);
            return;
        }
        emitDataChanged();
    }

    void setMarks(qint64 id, bool reported, std::optional<int> cardIndex)
    {
        m_id = id;
        m_reported = reported;
        m_cardIndex = cardIndex;
    }

    // Column 4 (the state) always has a text; column 5 (the box) has none when the state gives no folder.
    const QString* code(int column) const { return column == 4 ? &m_state : m_box ? &*m_box : nullptr; }
    void setCode(int column, const QString& text)
    {
        if (column == 4)
            m_state = text;
        else
            m_box = text;
    }

private:
    RowCell(const RowCell& other) = default;

    QString m_state;
    std::optional<QString> m_box;
    qint64 m_id = 0;
    bool m_reported = false;
    std::optional<int> m_cardIndex;
};

StandardTableModel::StandardTableModel(QObject* parent)
    : QStandardItemModel(parent), m_blankName(std::make_unique<QStandardItem>(blankName()))
{
    m_blankName->setCheckable(true);
    initHeader();
}

StandardTableModel::~StandardTableModel() = default;

void StandardTableModel::initHeader()
{
    setHorizontalHeaderLabels({langText(Lang::Name), langText(Lang::Number), langText(Lang::Content),
                               langText(Lang::Time), langText(Lang::SmsStateColumn), langText(Lang::SmsBoxColumn)});
    m_fileName = QStringLiteral("mailbox.dat");
}

QVariant StandardTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::CheckStateRole) {
        if (index.column() != 0)
            return {};
        return CheckedList::state(checkedList, index);
    }
    if (role == Qt::DisplayRole) {
        if (index.column() == 0 && m_names)
            return nameText(index.row());
        if (const RowCell* first = index.column() >= 4 ? rowCell(index.row()) : nullptr) {
            const QString* code = first->code(index.column());
            return code ? QVariant(*code) : QVariant();
        }
        return QStandardItemModel::data(index, role);
    }
    return {};
}

void StandardTableModel::setContactNames(const ContactNames* names)
{
    m_names = names;
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::DisplayRole});
}

QString StandardTableModel::nameText(int row) const
{
    const QString own = text(row, 0);
    if (!own.trimmed().isEmpty() || !m_names)
        return own;
    const QString name = m_names->nameOf(text(row, 1));
    return name.isEmpty() ? own : name;
}

bool StandardTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid() || index.column() != 0)
        return true;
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

// The blank name most rows have is a copy of one prototype: a copy shares the prototype's data until it is
// changed, which spares a model of a hundred thousand messages a hundred thousand allocations.
QStandardItem* StandardTableModel::newCell(int column, const QString& text) const
{
    if (column != 0)
        return new TextCell(text);
    if (text == blankName())
        return m_blankName->clone();
    auto* cell = new QStandardItem(text);
    cell->setCheckable(true);
    return cell;
}

StandardTableModel::RowCell* StandardTableModel::rowCell(int row) const
{
    QStandardItem* first = item(row, 0);
    return first && first->type() == RowCell::Type ? static_cast<RowCell*>(first) : nullptr;
}

// `count` is 6, or 5 for a row whose state gives no folder.
QStandardItem* StandardTableModel::newRowCell(const QString* texts, int count, const RowMarks& marks) const
{
    // A name of its own is made as any first cell, then copied into the row cell with its text and tick box.
    const std::unique_ptr<QStandardItem> named(texts[0] == blankName() ? nullptr : newCell(0, texts[0]));
    auto* cell = new RowCell(named ? *named : *m_blankName, sharedCode(texts[4]),
                             count > 5 ? std::optional<QString>(sharedCode(texts[5])) : std::nullopt);
    cell->setMarks(marks.id, marks.reported, marks.cardIndex);
    return cell;
}

void StandardTableModel::appendTexts(const QString* texts, int count, bool withIcon, const RowMarks& marks)
{
    // One list for every row: appendRow() only reads it, and a model of a hundred thousand messages is
    // spared as many allocations.
    QList<QStandardItem*>& row = m_rowCells;
    row.clear();
    row.append(newRowCell(texts, count, marks));
    for (int column = 1; column < 4; ++column)
        row.append(newCell(column, texts[column]));
    if (withIcon)
        row[2]->setIcon(stateIcon(texts[4].toInt()));
    phoneList.append(texts[1]);
    appendRow(row);
}

// A row of the mailbox file over an existing row: its cells take the texts, the state icon and nothing else.
void StandardTableModel::refillRow(int row, const QString (&texts)[6])
{
    if (RowCell* first = rowCell(row)) {
        // Ids, storage indexes and report marks of the rows before belong to other messages.
        first->clearData();
        first->setText(texts[0]);
        first->setCheckable(true);
        first->setMarks(0, false, std::nullopt);
        first->setCode(4, sharedCode(texts[4]));
        first->setCode(5, sharedCode(texts[5]));
    } else {
        setItem(row, 0, newRowCell(texts, 6, RowMarks{}));
    }
    for (int column = 1; column < 4; ++column) {
        QStandardItem* cell = item(row, column);
        if (!cell) {
            setItem(row, column, newCell(column, texts[column]));
            continue;
        }
        if (column == 2)
            cell->clearData();
        cell->setText(texts[column]);
        if (column == 2)
            cell->setIcon(stateIcon(texts[4].toInt()));
    }
    phoneList.append(texts[1]);
}

bool StandardTableModel::loadDB(SmsStore& store)
{
    writeLog(LogLevel::Debug, QStringLiteral("void StandardTableModel::loadDB()"));
    if (!store.open())
        return false;
    const std::unique_ptr<SmsReading> reading = store.reading();
    if (!reading)
        return false;
    // Two cores at work: SQLite reads and decodes the next messages on a thread of its own while the rows
    // of the ones before are built here.
    RecordPipe pipe;
    std::thread reader([&reading, &pipe] {
        for (;;) {
            QList<SmsRecord> batch = reading->next(ReadBatch);
            if (batch.isEmpty())
                break;
            pipe.push(std::move(batch));
        }
        pipe.close();
    });
    const int firstRow = rowCount();
    const qsizetype firstNumber = phoneList.size();
    std::optional<QList<SmsRecord>> first = pipe.pop();
    std::optional<QList<SmsRecord>> second = first ? pipe.pop() : std::nullopt;
    if (!second) {
        // All there is came in one part: a few messages are added row by row, as appendRecords() does.
        if (first)
            appendRecords(*first);
    } else {
        inOneReset([&] {
            const auto append = [this](const QList<SmsRecord>& batch) {
                for (const SmsRecord& r : batch)
                    appendRecord(r);
            };
            append(*first);
            append(*second);
            while (const std::optional<QList<SmsRecord>> batch = pipe.pop())
                append(*batch);
        });
    }
    reader.join();
    if (reading->error().isEmpty())
        return true;
    // A read that failed half-way adds nothing: the rows of the parts before go again.
    if (rowCount() > firstRow)
        removeRows(firstRow, rowCount() - firstRow);
    phoneList.resize(firstNumber);
    return false;
}

void StandardTableModel::appendRecords(const QList<SmsRecord>& records)
{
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
    const QString texts[6] = {blankName(), r.number, r.content, r.time, codeText(r.state), codeText(r.box)};
    appendTexts(texts, r.box >= 0 ? 6 : 5, false, {r.id, r.reported, std::nullopt});
}

int StandardTableModel::readCard(QList<CardMessage>* messages)
{
    const CardReply<QList<CardMessage>> read = Card::instance().messages();
    if (read.ok())
        *messages = read.value;
    return read.result;
}

void StandardTableModel::appendCardMessages(const QList<CardMessage>& messages)
{
    for (const CardMessage& m : messages) {
        const int state = static_cast<int>(m.state);
        const int box = boxOfState(state, false);
        const QString texts[6] = {blankName(), m.number, m.text, m.time, codeText(state), codeText(box)};
        appendTexts(texts, box >= 0 ? 6 : 5, false, {0, false, m.index()});
    }
}

int StandardTableModel::readMessage()
{
    writeLog(LogLevel::Debug, QStringLiteral(" StandardTableModel::readMessage()"));
    QList<CardMessage> messages;
    if (const int rc = readCard(&messages))
        return rc;
    appendCardMessages(messages);
    return static_cast<int>(messages.size());
}

StandardTableModel::LoadResult StandardTableModel::loadFile(const QString& fileName)
{
    if (!fileName.isEmpty())
        m_fileName = fileName;
    if (m_fileName.isEmpty())
        return LoadResult::Missing;
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly))
        return LoadResult::Missing;
    const LoadResult result = loadBytes(file.readAll());
    if (result == LoadResult::Damaged)
        writeLog(QStringLiteral("%1 is damaged: %2 messages read").arg(m_fileName).arg(rowCount()));
    return result;
}

StandardTableModel::LoadResult StandardTableModel::loadBytes(const QByteArray& bytes)
{
    if (bytes.size() < 6 || qFromBigEndian<qint32>(bytes.constData()) != Magic)
        return LoadResult::NotMailbox;
    if (qFromBigEndian<qint16>(bytes.constData() + 4) > Version)
        return LoadResult::NewerVersion;

    const QString kept = m_fileName;
    checkedList.clear();
    MailboxReader reader(bytes);
    bool damaged = false;
    inOneReset([&] {
        // Rows already there are refilled in place: a mailbox read again over a full list then costs no
        // allocation per cell. What the file has fewer of goes, what it has more of is added.
        int row = 0;
        QString texts[6];
        while (!reader.atEnd() && !damaged) {
            for (QString& text : texts) {
                if (!damaged)
                    damaged = !reader.next(&text);
                if (damaged)
                    text = QString();
            }
            if (row < rowCount())
                refillRow(row, texts);
            else
                appendTexts(texts, 6, true, RowMarks{});
            ++row;
        }
        if (row < rowCount())
            removeRows(row, rowCount() - row);
    });
    initHeader();
    m_fileName = kept;
    m_fileDamaged = damaged;
    return damaged ? LoadResult::Damaged : LoadResult::Loaded;
}

QByteArray StandardTableModel::serialize() const
{
    // The magic and version are plain big-endian integers; the strings follow as QDataStream writes them at
    // stream version 11, written here directly: a byte count and the UTF-16 big-endian text.
    const int rows = rowCount();
    QByteArray bytes;
    bytes.reserve(6 + qsizetype(rows) * 6 * 4 + qsizetype(rows) * 160);
    auto append = [&bytes](auto value) {
        char raw[sizeof(value)];
        qToBigEndian(value, raw);
        bytes.append(raw, sizeof(value));
    };
    append(Magic);
    append(Version);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < 6; ++column) {
            // A cell the row lacks (the box of a state without a folder) is written as an empty string.
            const QString text = cellText(row, column).value_or(QString(QLatin1String("")));
            if (text.isNull()) {
                append(quint32(0xFFFFFFFF));
                continue;
            }
            append(quint32(text.size() * 2));
            const qsizetype at = bytes.size();
            bytes.resize(at + text.size() * 2);
            qToBigEndian<char16_t>(text.utf16(), text.size(), bytes.data() + at);
        }
    }
    return bytes;
}

bool StandardTableModel::saveFile(const QString& fileName, QString* error)
{
    if (!fileName.isEmpty())
        m_fileName = fileName;
    if (m_fileName.isEmpty())
        return false;
    if (m_fileDamaged && QFile::exists(m_fileName)) {
        const QString aside = m_fileName + QStringLiteral(".damaged");
        QFile::remove(aside);
        if (QFile::copy(m_fileName, aside))
            m_fileDamaged = false;
    }
    QString reason;
    if (!saveWholeFile(m_fileName, serialize(), &reason)) {
        if (error)
            *error = reason;
        writeLog(LogLevel::Error, QStringLiteral("%1 not written, the old file kept: %2").arg(m_fileName, reason));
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
        if (index.isValid() && !rows.contains(index.row())) {
            rows.insert(index.row());
            ticked.append(index);
        }
    }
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
    if (permanently && ticked.size() > BulkChange) {
        removeRowsInBulk(ticked);
        return true;
    }
    const QList<QPersistentModelIndex> copy = checkedList;
    for (const QPersistentModelIndex& index : copy) {
        if (!index.isValid())
            continue;
        if (permanently) {
            removeRow(index.row());
        } else {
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
        const QSignalBlocker blocker(this);
        work();
    }
    endResetModel();
}

// Removing rows one by one from a large model moves the rows behind each one every time; keeping the rest
// and building the list again costs one pass.
void StandardTableModel::removeRowsInBulk(const QList<QPersistentModelIndex>& ticked)
{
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
    return first ? first->data(IdRole).toLongLong() : 0;
}

// Columns 4 and 5 of a row made here are its first cell's codes; every other text is a cell's own.
std::optional<QString> StandardTableModel::cellText(int row, int column) const
{
    if (const RowCell* first = column >= 4 ? rowCell(row) : nullptr) {
        const QString* code = first->code(column);
        return code ? std::optional<QString>(*code) : std::nullopt;
    }
    const QStandardItem* cell = item(row, column);
    return cell ? std::optional<QString>(cell->text()) : std::nullopt;
}

QString StandardTableModel::text(int row, int column) const
{
    return cellText(row, column).value_or(QString());
}

void StandardTableModel::setText(int row, int column, const QString& text)
{
    if (RowCell* first = column >= 4 ? rowCell(row) : nullptr) {
        const QString* code = first->code(column);
        if (code && *code == text && code->isNull() == text.isNull())
            return;
        first->setCode(column, sharedCode(text));
        const QModelIndex changed = index(row, column);
        emit dataChanged(changed, changed, {Qt::DisplayRole});
        return;
    }
    if (QStandardItem* cell = item(row, column))
        cell->setText(text);
    else
        setItem(row, column, newCell(column, text));
}

int StandardTableModel::count(int box, int state) const
{
    const QString boxCode = QString::number(box);
    const QString stateCode = QString::number(state);
    int n = 0;
    for (int row = 0; row < rowCount(); ++row) {
        if (cellText(row, 5) == boxCode && (state == 0 || text(row, 4) == stateCode))
            ++n;
    }
    return n;
}
