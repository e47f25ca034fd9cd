// The library's entry points over the portable core and the platform's address book.
#include "SyncCore.h"

#include <mutex>

namespace {

std::mutex g_lock;
SyncFieldMap g_map{}; // all 0 until SyncResMap: nothing is read before a map is set
int g_lastError = SYNC_OK;

} // namespace

int CONTACTSYNC_CALL SyncResMap(const int32_t (*map)[2])
{
    if (!map)
        return SYNC_ERR_NOT_SUPPORTED;
    const std::lock_guard lock(g_lock);
    for (std::size_t i = 0; i < SYNC_SLOTS; ++i)
        g_map[i] = map[i][1];
    return SYNC_OK;
}

int CONTACTSYNC_CALL SyncFromOutlook(SyncRecord** records, int32_t* count)
{
    const std::lock_guard lock(g_lock);
    int error = SYNC_OK;
    SyncRecord* array = nullptr;
    int32_t n = 0;
    {
        // The address book's objects are all released before the array is handed out.
        const auto application = createSyncApplication(&error);
        syncRead(application.get(), g_map, &array, &n, &error);
    }
    if (syncCancelled()) {
        // What was read before the stop is no address book: nothing is handed out.
        syncRelease(array, n);
        array = nullptr;
        n = 0;
        error = SYNC_ERR_CANCELLED;
    }
    g_lastError = error;
    if (records)
        *records = array;
    else
        syncRelease(array, n);
    if (count)
        *count = records ? n : 0;
    return 0;
}

int CONTACTSYNC_CALL SyncTOOutlook(void*, void*)
{
    return SYNC_ERR_NOT_SUPPORTED;
}

void CONTACTSYNC_CALL SyncRelease(SyncRecord* records, int32_t count)
{
    syncRelease(records, count);
}

int CONTACTSYNC_CALL SyncLastError(void)
{
    const std::lock_guard lock(g_lock);
    return g_lastError;
}
