#include "ContactImport.h"

#include "LangTable.h"
#include "contactsync.h"

#include <atomic>
#include <string_view>

const std::array<ImportField, 6> ImportFields{{{Lang::FieldName, SYNC_FIELD_FULL_NAME},
                                               {Lang::FieldMobile, SYNC_FIELD_MOBILE},
                                               {Lang::FieldOffice, SYNC_FIELD_BUSINESS_PHONE},
                                               {Lang::FieldHome, SYNC_FIELD_HOME_PHONE},
                                               {Lang::FieldEmail, SYNC_FIELD_EMAIL},
                                               {Lang::FieldNote, SYNC_FIELD_NOTE}}};

namespace {

// A label in any of the three languages: the dialog may have been filled before a change of language.
bool isLabelOf(const QString& text, Lang label)
{
    for (int lang = 0; lang < LangCount; ++lang) {
        if (text == langText(label, lang))
            return true;
    }
    return false;
}

} // namespace

std::array<int, 6> importFieldCodes(const QStringList& mapped)
{
    std::array<int, 6> codes{};
    for (std::size_t i = 0; i < codes.size(); ++i) {
        codes[i] = ImportFields[i].code;
        for (const ImportField& f : ImportFields) {
            if (isLabelOf(mapped.value(static_cast<qsizetype>(i)), f.label))
                codes[i] = f.code;
        }
    }
    return codes;
}

namespace {

// QString::fromUtf16() reads a leading byte-order mark as one and drops it, and its scan for one costs as much
// as the copy; a text that does not start with one is read where the library put it, without a copy.
QString recordText(const SyncChar* text)
{
    const auto* units = reinterpret_cast<const char16_t*>(text);
    const std::u16string_view view(units);
    if (!view.empty() && (view.front() == 0xFEFF || view.front() == 0xFFFE))
        return QString::fromUtf16(units, static_cast<qsizetype>(view.size()));
    return QString::fromRawData(reinterpret_cast<const QChar*>(units), static_cast<qsizetype>(view.size()));
}

// The library's records, released when the texts read from them are no longer used.
struct SyncRecords {
    SyncRecord* records = nullptr;
    int32_t count = 0;
    SyncRecords() = default;
    SyncRecords(const SyncRecords&) = delete;
    SyncRecords& operator=(const SyncRecords&) = delete;
    ~SyncRecords() { SyncRelease(records, count); }
};

QList<ImportRecord> viewRecords(const SyncRecords& records)
{
    QList<ImportRecord> list;
    list.reserve(records.count);
    for (int32_t k = 0; k < records.count; ++k) {
        ImportRecord& record = list.emplace_back();
        for (std::size_t i = 0; i < record.size(); ++i) {
            if (const SyncChar* text = records.records[k].slot[i].text)
                record[i] = recordText(text);
        }
    }
    return list;
}

} // namespace

ImportOutcome importFromAddressBook(const QString& databasePath, const QString& source, const std::array<int, 6>& codes,
                                    const std::function<void(int, int)>& progress, int32_t* cancel)
{
    const auto cancelled = [cancel] {
        return cancel && std::atomic_ref<int32_t>(*cancel).load(std::memory_order_relaxed) != 0;
    };
    ImportOutcome outcome;
    int32_t map[6][2] = {};
    for (std::size_t i = 0; i < codes.size(); ++i)
        map[i][1] = codes[i];
    SyncSetSource(reinterpret_cast<const SyncChar*>(source.utf16()));
    SyncResMap(map);
    SyncRecords records;
    SyncSetCancel(cancel);
    SyncFromOutlook(&records.records, &records.count);
    SyncSetCancel(nullptr);
    outcome.sourceError = SyncLastError();
    // Declared after `records`, so these views into them go first.
    const QList<ImportRecord> list = viewRecords(records);
    if (cancelled() || outcome.sourceError == SYNC_ERR_CANCELLED) {
        outcome.cancelled = true;
        outcome.sourceError = SYNC_OK;
        return outcome;
    }
    if (list.isEmpty())
        return outcome;
    PhoneBookStore store(databasePath);
    if (!store.open()) {
        outcome.databaseError = store.lastError();
        return outcome;
    }
    const int total = static_cast<int>(list.size());
    outcome.counts = store.importRecords(
        list,
        [&](int done) {
            if (progress)
                progress(done, total);
        },
        cancelled);
    // A stop that came after the commit changes nothing: the contacts are in.
    if (outcome.counts.total == 0 && cancelled()) {
        outcome.cancelled = true;
        return outcome;
    }
    if (outcome.counts.failed > 0)
        outcome.databaseError = store.lastError();
    return outcome;
}
