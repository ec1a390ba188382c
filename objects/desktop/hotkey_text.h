// Hot-key text such as "CTRL+SHIFT+F5": modifier flags (1 Shift, 2 Control,
// 4 Alt, 8 extended key) and a virtual-key code.
#pragma once

#include <cstdint>
#include <string>

constexpr uint8_t kHotKeyShift = 0x01, kHotKeyControl = 0x02, kHotKeyAlt = 0x04, kHotKeyExtended = 0x08;

struct HotKey {
    uint8_t modifiers = 0;
    uint8_t key = 0;
};

// Pieces between '+' (empty ones skipped), compared without case: CTRL,
// SHIFT and ALT add their flags, "ins", "home", "end", "num 0".."num 9" and
// "f1".."f12" name keys, any other piece is the key of its first character
// in upper case. A later key replaces an earlier one.
HotKey ParseHotKeyText(const std::string& text);
