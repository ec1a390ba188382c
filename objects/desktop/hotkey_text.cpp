/*
 * Turns hot-key text into modifier flags and a key code, and a packed word back into text. Parsing
 * splits at '+', lower-cases each piece and tries the modifiers, then NamedKey, then the first
 * character. Formatting takes the key's name from the caller's function, so this code makes no
 * Windows calls.
 */
#include "objects/desktop/hotkey_text.h"

#include <cctype>

namespace {

std::string Lower(const std::string& text)
{
    std::string lower = text;
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// The named keys; true when the piece is one.
bool NamedKey(const std::string& name, HotKey& hot)
{
    struct Named {
        const char* name;
        uint8_t key;
        uint8_t modifier;
    };
    static const Named kNamed[] = {{"ins", 0x2D, kHotKeyExtended}, {"home", 0x24, kHotKeyExtended},
                                   {"end", 0x23, kHotKeyExtended}};
    for (const Named& n : kNamed) {
        if (name != n.name) continue;
        hot.key = n.key;
        hot.modifiers |= n.modifier;
        return true;
    }
    // "num 7" gives 0x60 + 7 = 0x67.
    if (name.size() == 5 && name.compare(0, 4, "num ") == 0 && name[4] >= '0' && name[4] <= '9') {
        hot.key = uint8_t(0x60 + (name[4] - '0'));
        return true;
    }
    // "f12" gives 0x70 + 12 - 1 = 0x7B. A lone "f" is too short to match, and "f13" and "f05" are
    // refused, so the caller takes all three as the letter key F, 0x46.
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f') {
        int number = 0;
        for (size_t i = 1; i < name.size(); i++) {
            if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
            number = number * 10 + (name[i] - '0');
        }
        if (number < 1 || number > 12 || name[1] == '0') return false;
        hot.key = uint8_t(0x70 + number - 1);
        return true;
    }
    return false;
}

}  // namespace

HotKey ParseHotKeyText(const std::string& text)
{
    HotKey hot;
    size_t start = 0;
    // The bound includes text.size(), so a trailing '+' yields one more empty piece, which is
    // skipped; after the last piece start is size + 1 and the loop ends.
    while (start <= text.size()) {
        size_t plus = text.find('+', start);
        if (plus == std::string::npos) plus = text.size();
        std::string piece = text.substr(start, plus - start);
        start = plus + 1;
        if (piece.empty()) continue;
        std::string name = Lower(piece);
        if (name == "ctrl") hot.modifiers |= kHotKeyControl;
        else if (name == "shift") hot.modifiers |= kHotKeyShift;
        else if (name == "alt") hot.modifiers |= kHotKeyAlt;
        else if (!NamedKey(name, hot)) hot.key = uint8_t(std::toupper(static_cast<unsigned char>(piece[0])));
    }
    return hot;
}

std::string FormatHotKeyText(uint16_t word, KeyNameSource key_name)
{
    if (word == 0) return "None";
    // 0x0374 splits into flags 3 and key 0x74, giving "CTRL+SHIFT+" and then that key's name.
    const uint8_t modifiers = uint8_t(word >> 8), key = uint8_t(word & 0xFF);
    struct Named {
        const char* name;
        uint8_t flag;
    };
    static const Named kModifiers[] = {{"CTRL", kHotKeyControl}, {"SHIFT", kHotKeyShift}, {"ALT", kHotKeyAlt}};
    std::string text;
    for (const Named& m : kModifiers) {
        if (!(modifiers & m.flag)) continue;
        if (!text.empty()) text += '+';
        text += m.name;
    }
    if (key != 0) {
        if (!text.empty()) text += '+';
        text += key_name(key, (modifiers & kHotKeyExtended) != 0);
    }
    return text;
}
