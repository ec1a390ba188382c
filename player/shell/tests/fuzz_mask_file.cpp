// Mask files under the fuzzer: any bytes as a mask file; accepted data must
// hold exactly the rectangles its header counts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "mask_region.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> region;
    if (!ParseMaskFile(data, size, region)) return 0;
    const size_t count = region[8] | region[9] << 8 | region[10] << 16 | size_t(region[11]) << 24;
    if (region.size() != kRegionHeaderSize + count * 16 || MaskRectangles(region).size() != count) std::abort();
    return 0;
}
