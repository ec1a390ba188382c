/*
 * Parses the input as region masks and, on success, runs the entry name check on each name.
 */
#include <cstdint>
#include <vector>

#include "file_system.h"
#include "movie_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<RegionMask> masks;
    if (ReadRegionMasks(data, size, masks))
        for (const auto& mask : masks) IsSafeEntryName(mask.name);
    return 0;
}
