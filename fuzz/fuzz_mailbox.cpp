// libFuzzer target: mailbox.dat as found on disk. Whatever the bytes, the model is either left as it was
// or holds six-column rows; the rows hold what QDataStream itself reads from the bytes; a file read whole
// in the current version is written back byte for byte.
#include "StandardTableModel.h"

#include <QDataStream>

#include <cstdlib>

namespace {

// The strings as QDataStream reads them at stream version 11, the cut record padded with empty texts.
QList<QStringList> readByQDataStream(const QByteArray& bytes)
{
    QDataStream in(bytes);
    in.skipRawData(6);
    in.setVersion(QDataStream::Qt_4_5);
    QList<QStringList> rows;
    bool damaged = false;
    while (!in.atEnd() && !damaged) {
        QStringList texts;
        for (int column = 0; column < 6; ++column) {
            QString text;
            if (!damaged) {
                in >> text;
                damaged = in.status() != QDataStream::Ok;
            }
            texts.append(damaged ? QString() : text);
        }
        rows.append(texts);
    }
    return rows;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    StandardTableModel model;
    const auto result = model.loadBytes(bytes);
    const bool read =
        result == StandardTableModel::LoadResult::Loaded || result == StandardTableModel::LoadResult::Damaged;
    if (!read && model.rowCount() != 0)
        std::abort();
    if (read && model.rowCount() > 0 && model.columnCount() != 6)
        std::abort();
    if (read) {
        const QList<QStringList> expected = readByQDataStream(bytes);
        if (expected.size() != model.rowCount())
            std::abort();
        for (int row = 0; row < model.rowCount(); ++row) {
            for (int column = 0; column < 6; ++column) {
                if (model.text(row, column) != expected[row][column])
                    std::abort();
            }
        }
        // Read again over the rows just read: refilled in place, the same rows.
        StandardTableModel::LoadResult again = model.loadBytes(bytes);
        if (again != result || model.rowCount() != expected.size())
            std::abort();
    }
    const bool current = bytes.size() >= 6 && bytes.at(4) == 0 && bytes.at(5) == 100;
    if (result == StandardTableModel::LoadResult::Loaded && current && model.serialize() != bytes)
        std::abort();
    return 0;
}
