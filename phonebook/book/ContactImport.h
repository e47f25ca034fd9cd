#pragma once

#include "LangTable.h"

#include "PhoneBookStore.h"

#include <QStringList>

#include <array>
#include <functional>

// The six phone-book fields in slot order, with the label the mapping dialog and the CSV header show and
// the field code of the address book each label stands for.
struct ImportField {
    Lang label;
    int code;
};
extern const std::array<ImportField, 6> ImportFields;

// The field codes for the six slots: slot i reads the field whose label stands in `mapped[i]`; an empty or
// unknown text leaves the slot's own field.
std::array<int, 6> importFieldCodes(const QStringList& mapped);

struct ImportOutcome {
    ImportCounts counts;
    int sourceError = 0; // SYNC_OK, or why the address book could not be read (contactsync.h)
    QString databaseError;
    bool cancelled = false; // the cancel flag stopped it; nothing was inserted
};

// Reads the address book at `source` (a vCard file or folder) through contactsync with the field codes, and
// inserts its contacts into the phone book at `databasePath` in one transaction. Runs on any thread; it
// opens its own connection. `progress(done, total)` follows the inserts. Another thread stops the import by
// setting `*cancel` (through std::atomic_ref) to non-zero: the reading stops within milliseconds and the
// inserts are undone.
ImportOutcome importFromAddressBook(const QString& databasePath, const QString& source, const std::array<int, 6>& codes,
                                    const std::function<void(int done, int total)>& progress = {},
                                    int32_t* cancel = nullptr);
