// Fuzzes the text forms that take script text: Number.format's format text
// (with the first 8 bytes as the payload bits) and the date parser with the
// date texts of whatever it accepts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/corelib/date_core.h"
#include "engine/corelib/number_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 8) return 0;
    uint64_t bits;
    std::memcpy(&bits, data, sizeof bits);
    std::u16string text(data + 8, data + size);
    if (number_format(text.data(), text.size(), bits).size() > NUMBER_FORMAT_MAX_UNITS) std::abort();

    double offset = (double)((int8_t)data[0] * 15) * DATE_MS_PER_MINUTE;
    double t;
    if (date_parse(text.data(), text.size(), offset, &t) && date_time_in_range(t)) {
        date_gmt_text(t);
        date_local_text(t, offset);
        double moved;
        DateArgument month = {true, (double)(int8_t)data[1]};
        date_set_components(t, offset, true, DATE_SET_MONTH, &month, 1, &moved);
    }
    return 0;
}
