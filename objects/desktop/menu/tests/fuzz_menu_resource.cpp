// Menu resources of any bytes: parsed within their size, never deeper than
// the nesting limit.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "objects/desktop/menu/menu_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<MenuResourceItem> items;
    ParseMenuResource(data, size, items);
    return 0;
}
