// File times as scripts see them: 64-bit integers of milliseconds since
// 1970-01-01 00:00 UTC. The system counts 100-nanosecond ticks since 1601.
#pragma once

#include <cstdint>

constexpr int64_t kFileTimeTicksAt1970 = 116444736000000000;
constexpr int64_t kFileTimeTicksPerMs = 10000;

inline int64_t FileTimeToMilliseconds(uint64_t ticks)
{
    return ((int64_t)ticks - kFileTimeTicksAt1970) / kFileTimeTicksPerMs;
}

// False for times before 1601 and for times the tick count cannot hold.
inline bool MillisecondsToFileTime(int64_t ms, uint64_t* ticks)
{
    const int64_t ms_at_1970 = kFileTimeTicksAt1970 / kFileTimeTicksPerMs;
    if (ms < -ms_at_1970 || ms > INT64_MAX / kFileTimeTicksPerMs - ms_at_1970) return false;
    *ticks = (uint64_t)((ms + ms_at_1970) * kFileTimeTicksPerMs);
    return true;
}
