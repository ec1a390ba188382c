#include <windows.h>

#include "objects/desktop/hotkey_text.h"

std::string SystemKeyName(uint8_t key, bool extended)
{
    // GetKeyNameText wants the scan code in bits 16-23 and the extended-key
    // bit 24, as in a key message's lParam.
    LONG scan = LONG(MapVirtualKeyA(key, MAPVK_VK_TO_VSC));
    if (extended) scan |= 0x100;
    char name[129];
    int length = GetKeyNameTextA(scan << 16, name, sizeof name);
    return std::string(name, length > 0 ? size_t(length) : 0);
}
