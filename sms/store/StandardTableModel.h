#pragma once

#include "CardTypes.h"

#include <QList>
#include <QPersistentModelIndex>
#include <QStandardItemModel>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class ContactNames;
struct SmsRecord;
class SmsStore;

// The message list: six text columns, one row per message.
//
//   0 name (" " for messages of the store and the card; tick box)  1 number  2 content  3 time
//   4 state code  5 box code (absent when the state gives no folder)
//
// Column 0 also carries the message's id in the local store (IdRole, 0 when it has none) and the card's
// storage index (CardIndexRole). Ticks live in the checked list, not in the items. The codes of columns 4 and
// 5 are kept by the row's first item, not in items of their own: read and change them through data(), text()
// and setText(); item(row, 4) and item(row, 5) are null.
//
// mailbox.dat, big-endian as QDataStream writes it:
//   offset 0  qint32 magic 0x5A697043 ("ZipC")
//   offset 4  qint16 version 100
//   offset 6  records back to back up to the end: six QStrings at stream version 11 (Qt 4.5) in column
//             order, each a quint32 byte count and that many bytes of UTF-16 big-endian, 0xFFFFFFFF null
// No count and no trailer. A file of a newer version (above 100) is not read.
class StandardTableModel : public QStandardItemModel
{
public:
    static constexpr qint32 Magic = 0x5A697043;
    static constexpr qint16 Version = 100;
    static constexpr int IdRole = Qt::UserRole + 1;
    static constexpr int CardIndexRole = Qt::UserRole + 2;
    static constexpr int ReportedRole = Qt::UserRole + 3;

    enum class LoadResult {
        Loaded,
        Missing,      // no such file, or it cannot be read; the model is as it was
        NotMailbox,   // wrong magic; the model is as it was
        NewerVersion, // a version above 100; the model is as it was
        Damaged,      // cut short or malformed: every whole record was read, the cut one as far as it goes
    };

    explicit StandardTableModel(QObject* parent = nullptr);
    ~StandardTableModel() override;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void initHeader();

    // The phone book's names show in column 0 of messages whose name cell is blank; none: the cells as
    // they are. The names stay the caller's; set them again (or setContactNames(nullptr)) when they change.
    void setContactNames(const ContactNames* names);
    // What column 0 shows for the row: the name in the cell, else the phone book's name for its number.
    QString nameText(int row) const;

    // Appends one row per message of the store; false (the reason in the store) when it cannot be read.
    bool loadDB(SmsStore& store);
    // Appends one row per message.
    void appendRecords(const QList<SmsRecord>& records);
    void appendRecord(const SmsRecord& record);

    // Blocking: reads the card's messages through the process-wide card. Use on the card thread only.
    static int readCard(QList<CardMessage>* messages);
    // Appends one row per card message; the box follows the state (1, 2 inbox; 3, 4 send box).
    void appendCardMessages(const QList<CardMessage>& messages);
    // readCard() and appendCardMessages() in one: the number read, or the card's non-zero result.
    int readMessage();

    LoadResult loadFile(const QString& fileName = QString());
    // The same from the file's bytes.
    LoadResult loadBytes(const QByteArray& bytes);
    // Rewrites the file atomically; false with the reason in `error`. A file that loadFile() found
    // damaged is kept as "<file>.damaged" first.
    bool saveFile(const QString& fileName = QString(), QString* error = nullptr);
    // The bytes saveFile() writes.
    QByteArray serialize() const;

    // Ticked rows go to the dustbin (box "4"), or are removed when `permanently`; the checked list is
    // emptied. With a store, the change is written to it first; false (nothing changed) when it failed.
    bool deleteChecked(bool permanently, SmsStore* store = nullptr);

    // The row's message as a record (id from IdRole).
    SmsRecord record(int row) const;
    qint64 rowId(int row) const;
    QString text(int row, int column) const;
    void setText(int row, int column, const QString& text);
    // The number of rows whose box is `box` and whose state is `state` (any state when 0).
    int count(int box, int state = 0) const;

    QString fileName() const { return m_fileName; }
    QStringList phoneList;
    QList<QPersistentModelIndex> checkedList;

private:
    // Above this many rows, a change is shown to the views as one reset, and deleteChecked(true) rebuilds
    // the list instead of removing row by row.
    static constexpr int BulkChange = 64;
    // The messages loadDB() takes from the store's reading at a time.
    static constexpr qsizetype ReadBatch = 2048;
    void inOneReset(const std::function<void()>& work);
    void removeRowsInBulk(const QList<QPersistentModelIndex>& ticked);
    // What a row carries besides its texts, in its first cell.
    struct RowMarks {
        qint64 id = 0;
        bool reported = false;
        std::optional<int> cardIndex;
    };
    QStandardItem* newCell(int column, const QString& text) const;
    QStandardItem* newRowCell(const QString* texts, int count, const RowMarks& marks) const;
    class RowCell;
    RowCell* rowCell(int row) const;
    std::optional<QString> cellText(int row, int column) const;
    void appendTexts(const QString* texts, int count, bool withIcon, const RowMarks& marks);
    void refillRow(int row, const QString (&texts)[6]);

    QString m_fileName;
    bool m_fileDamaged = false;
    const ContactNames* m_names = nullptr;
    std::unique_ptr<QStandardItem> m_blankName; // the prototype of column 0's " "
    QList<QStandardItem*> m_rowCells;           // the cells of the row being appended
};
