/*
 * Keeps two process-wide atomic flags: saving enabled, which starts true, and quit requested,
 * which starts false.
 */
#include "ProcessState.h"

namespace {

std::atomic_bool g_saving{true};

} // namespace

std::atomic_bool& quitRequested()
{
    static std::atomic_bool requested{false};
    return requested;
}

bool savingEnabled()
{
    return g_saving.load();
}

void setSavingEnabled(bool enabled)
{
    g_saving.store(enabled);
}
