// Clock and time zone on Windows.
#include "engine/corelib/date_system.h"

#include <windows.h>

#include "engine/corelib/date_core.h"

double date_system_now()
{
    SYSTEMTIME now;
    GetSystemTime(&now);
    return date_make_time(now.wYear, now.wMonth - 1, now.wDay, now.wHour, now.wMinute, now.wSecond,
                          now.wMilliseconds);
}

// The zone's bias plus the bias of the part of the year the system reports.
double date_system_local_offset()
{
    TIME_ZONE_INFORMATION zone;
    LONG minutes;
    switch (GetTimeZoneInformation(&zone)) {
    case TIME_ZONE_ID_STANDARD: minutes = zone.Bias + zone.StandardBias; break;
    case TIME_ZONE_ID_DAYLIGHT: minutes = zone.Bias + zone.DaylightBias; break;
    case TIME_ZONE_ID_UNKNOWN: minutes = zone.Bias; break;
    default: minutes = 0; break;
    }
    return (double)minutes * DATE_MS_PER_MINUTE;
}

static double system_clock_now(void*)
{
    return date_system_now();
}

DateClock date_system_clock()
{
    return DateClock{system_clock_now, nullptr};
}
