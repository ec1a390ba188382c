/*
 * Pure conversions from raw answers to text and MHz: VersionText puts the name from SystemName
 * before its formatted numbers, and CpuMhzFromCycles scales a counter difference.
 */
#include "objects/desktop/sysinfo/sysinfo_rules.h"

#include <cstdio>

std::string SystemName(uint32_t platform, uint32_t major, uint32_t minor)
{
    switch (platform) {
    case 0: return "Windows 32s";
    case 1:
        if (minor == 0) return "Windows 95";
        if (minor == 90) return "Windows ME";
        return "Windows 98";
    case 2:
        if (major == 3 || major == 4) return "Windows NT";
        if (major == 5 && minor == 0) return "Windows 2000";
        if (major == 5 && minor == 1) return "Windows XP";
        return std::string();
    default: return std::string();
    }
}

std::string VersionText(const OsVersion& version)
{
    // At most 31 characters and a null: two 11-character ints, a 5-digit build, two dots and two
    // spaces.
    char numbers[48];
    std::snprintf(numbers, sizeof numbers, " %d.%02d.%04d ", (int)version.major, (int)version.minor,
                  (int)(version.build & 0xFFFF));
    return SystemName(version.platform, version.major, version.minor) + numbers + version.service_pack;
}

double CpuMhzFromCycles(uint64_t cycles_in_half_a_second)
{
    // 500000000 cycles give 1000 MHz.
    return (double)(uint32_t)cycles_in_half_a_second * 2e-6;
}
