// The texts and numbers SysInfo makes from the system's raw answers.
#pragma once

#include <cstdint>
#include <string>

#include "objects/desktop/sysinfo/sysinfo_system.h"

// "Windows XP", "Windows 98" ...; empty for a system without a name here.
std::string SystemName(uint32_t platform, uint32_t major, uint32_t minor);

// The name, " %d.%02d.%04d " (major, minor, low 16 bits of the build) and
// the service-pack text.
std::string VersionText(const OsVersion& version);

// MHz from the time-stamp counter's advance over half a second: the low 32
// bits of the difference, unsigned, times 2e-6.
double CpuMhzFromCycles(uint64_t cycles_in_half_a_second);
