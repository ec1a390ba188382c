/*
 * Converts a FILETIME, 100-nanosecond steps since 1601, to milliseconds on the script date scale.
 */
#include "objects/desktop/registry/registry_time.h"

#include "engine/corelib/date_core.h"

double registry_time_from_filetime(uint64_t filetime)
{
    static const double epoch_1601 = date_make_time(1601, 0, 1, 0, 0, 0, 0);
    // The integer division drops any part below a millisecond: 19999 steps count as 1.
    return (double)(int64_t)(filetime / 10000) + epoch_1601;
}
