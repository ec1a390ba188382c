// The portable rules of the MCI class: the packed time formats, the verbs
// that the `command` property understands and the aliases of objects opened
// without one.
#pragma once

#include <cstdint>
#include <string>

// Packed MCI time values: hours/minutes/seconds, minutes/seconds/frames and
// tracks/minutes/seconds/frames, lowest field in the lowest byte.
uint32_t MciMakeHms(int64_t hours, int64_t minutes, int64_t seconds);
uint32_t MciMakeMsf(int64_t minutes, int64_t seconds, int64_t frames);
uint32_t MciMakeTmsf(int64_t track, int64_t minutes, int64_t seconds, int64_t frames);
// Byte `index` (0 = the lowest) of a packed value.
inline uint32_t MciPackedByte(int64_t packed, int index) { return uint32_t(packed >> (8 * index)) & 0xFF; }

enum class MciVerb {
    None, Open, Close, Play, Pause, Stop, Resume, Back, Step, Prev, Next, Seek, Record, Eject, Save, Update, Where
};

// The verb of a command text, compared without regard to case; None for
// anything else.
MciVerb MciVerbOf(const std::string& text);

// Stepping and seeking verbs that leave the object's start position unset.
bool MciVerbClearsFrom(MciVerb verb);

// The alias given to the n-th object opened without one.
std::string MciGeneratedAlias(uint32_t counter);
