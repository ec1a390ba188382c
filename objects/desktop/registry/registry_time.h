// Key write times: a FILETIME (100-nanosecond ticks since 1601-01-01 UTC) as
// a script time value (milliseconds since 1970-01-01 UTC).
#pragma once

#include <cstdint>

double registry_time_from_filetime(uint64_t filetime);
