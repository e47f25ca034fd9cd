// libFuzzer target: mailbox.dat as found on disk. Whatever the bytes, the model is either left as it was
// or holds six-column rows; a file read whole in the current version is written back byte for byte.
#include "StandardTableModel.h"

#include <cstdlib>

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
    const bool current = bytes.size() >= 6 && bytes.at(4) == 0 && bytes.at(5) == 100;
    if (result == StandardTableModel::LoadResult::Loaded && current && model.serialize() != bytes)
        std::abort();
    return 0;
}
