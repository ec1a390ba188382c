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

// The system's name of a virtual key; extended says the key is one of the
// extended set (the arrows and editing keys beside the main block).
using KeyNameSource = std::string (*)(uint8_t key, bool extended);

// Text for a hot-key word (modifier flags in the high byte, the key in the
// low byte): the set modifiers in the order CTRL, SHIFT, ALT, then the
// key's name, joined by '+'; "None" for 0. The extended flag has no name.
std::string FormatHotKeyText(uint16_t word, KeyNameSource key_name);

#ifdef _WIN32
// The keyboard layout's name of the key (at most 128 characters).
std::string SystemKeyName(uint8_t key, bool extended);
inline std::string FormatHotKeyText(uint16_t word) { return FormatHotKeyText(word, SystemKeyName); }
#endif
