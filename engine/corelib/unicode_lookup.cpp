// Flat lookup tables expanded once from the generated runs.
#include "engine/corelib/unicode_tables.h"

#include <vector>

namespace {

// Answers case and class queries from three arrays of 65536 entries, expanded from the run lists
// on the first query that needs them and only read afterwards. Case mapping below 0x80 is plain
// arithmetic and never touches the arrays, while a class query for any unit below 0x10000 does.
struct FlatTables {
    std::vector<uint16_t> lower, upper, classes;

    FlatTables() : lower(0x10000), upper(0x10000), classes(0x10000, 0)
    {
        for (uint32_t unit = 0; unit < 0x10000; ++unit) lower[unit] = upper[unit] = (uint16_t)unit;
        expand(unicode_lower_runs, unicode_lower_runs_count, &lower);
        expand(unicode_upper_runs, unicode_upper_runs_count, &upper);
        for (size_t i = 0; i < unicode_class_runs_count; ++i)
            for (uint32_t unit = unicode_class_runs[i].first; unit <= unicode_class_runs[i].last; ++unit)
                classes[unit] = unicode_class_runs[i].classes;
    }

    static void expand(const UnicodeCaseRun* runs, size_t count, std::vector<uint16_t>* table)
    {
        // The 32-bit counter lets a run ending at 0xFFFF terminate, and a stride of 0 would loop
        // forever. Units that the runs skip keep the identity mapping set by the constructor.
        for (size_t i = 0; i < count; ++i)
            for (uint32_t unit = runs[i].first; unit <= runs[i].last; unit += runs[i].stride)
                (*table)[unit] = (uint16_t)(unit + runs[i].delta);
    }
};

const FlatTables& tables()
{
    static const FlatTables flat;
    return flat;
}

}  // namespace

uint32_t unicode_to_lower(uint32_t unit)
{
    if (unit < 0x80) return unit >= 'A' && unit <= 'Z' ? unit + 32 : unit;
    return unit < 0x10000 ? tables().lower[unit] : unit;
}

uint32_t unicode_to_upper(uint32_t unit)
{
    if (unit < 0x80) return unit >= 'a' && unit <= 'z' ? unit - 32 : unit;
    return unit < 0x10000 ? tables().upper[unit] : unit;
}

uint32_t unicode_classes(uint32_t unit)
{
    // Values above 0xFFFF get this bit too, and it is their whole result.
    uint32_t beyond = unit > 0xFF ? (uint32_t)UNICODE_BEYOND_LATIN1 : 0u;
    return (unit < 0x10000 ? tables().classes[unit] : 0) | beyond;
}
