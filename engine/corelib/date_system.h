// The platform side of Date: the clock and the local time-zone offset.
// Kept behind this small interface so the rest of Date can be driven with
// pinned values in tests.
#pragma once

// A source of the current time value (milliseconds since 1970 UTC).
struct DateClock {
    double (*now)(void* user);
    void* user;
};

// The system clock as a DateClock.
DateClock date_system_clock();
// The current time from the system's UTC clock, to the millisecond.
double date_system_now();
// The local offset in milliseconds, positive west of Greenwich, from the
// system's time-zone information as it stands now; 0 when unavailable.
double date_system_local_offset();
