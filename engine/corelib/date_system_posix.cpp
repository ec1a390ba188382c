// Clock and time zone on POSIX systems.
#include "engine/corelib/date_system.h"

#include <ctime>

#include "engine/corelib/date_core.h"

// Reads the POSIX clock and zone, with failures yielding 0; date_system_clock wraps the same
// reading as a DateClock.
double date_system_now()
{
    timespec now;
    if (clock_gettime(CLOCK_REALTIME, &now) != 0) return 0;
    return (double)now.tv_sec * 1000.0 + (double)(now.tv_nsec / 1000000);
}

double date_system_local_offset()
{
    time_t now = time(nullptr);
    tm local;
    if (localtime_r(&now, &local) == nullptr) return 0;
    // tm_gmtoff counts seconds east, so the sign flips: 3600 becomes 60 minutes, then -3600000 ms.
    long east_minutes = local.tm_gmtoff / 60;
    return -(double)east_minutes * DATE_MS_PER_MINUTE;
}

static double system_clock_now(void*)
{
    return date_system_now();
}

DateClock date_system_clock()
{
    return DateClock{system_clock_now, nullptr};
}
