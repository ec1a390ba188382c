/*
 * Converts GUIDs between text and their in-memory bytes, and turns one joystick state into the
 * list of events it fires. Parsing and formatting mirror each other: both reverse the bytes of the
 * first three fields and keep the last eight in text order, so a parsed text formats back to
 * itself in upper case. The event code remembers nothing between calls, so a button held over two
 * reads is reported twice.
 */
#include "objects/media/directx/joystick_rules.h"

namespace {

int hex_digit(char16_t c)
{
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// Reads `digits` hexadecimal digits at `at`.
bool read_hex(const std::u16string& text, size_t at, int digits, uint32_t* value)
{
    *value = 0;
    for (int i = 0; i < digits; ++i) {
        int d = hex_digit(text[at + i]);
        if (d < 0) return false;
        *value = *value << 4 | (uint32_t)d;
    }
    return true;
}

}  // namespace

bool ParseGuidText(const std::u16string& text, GuidBytes* guid)
{
    // The length test must come first: the fixed positions here and in read_hex are not checked
    // again.
    if (text.size() != 38 || text[0] != u'{' || text[37] != u'}' || text[9] != u'-' || text[14] != u'-' ||
        text[19] != u'-' || text[24] != u'-')
        return false;
    uint32_t data1, data2, data3, value;
    if (!read_hex(text, 1, 8, &data1) || !read_hex(text, 10, 4, &data2) || !read_hex(text, 15, 4, &data3))
        return false;
    // Filled separately so that a bad digit in the tail leaves `*guid` unchanged.
    GuidBytes out;
    // Lowest byte first: 6F1D2B60 is stored as 60 2B 1D 6F.
    for (int i = 0; i < 4; ++i) out.bytes[i] = (uint8_t)(data1 >> (8 * i));
    for (int i = 0; i < 2; ++i) out.bytes[4 + i] = (uint8_t)(data2 >> (8 * i));
    for (int i = 0; i < 2; ++i) out.bytes[6 + i] = (uint8_t)(data3 >> (8 * i));
    static const size_t kTail[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (int i = 0; i < 8; ++i) {
        if (!read_hex(text, kTail[i], 2, &value)) return false;
        out.bytes[8 + i] = (uint8_t)value;
    }
    *guid = out;
    return true;
}

std::string GuidText(const GuidBytes& guid)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string text = "{";
    auto put = [&](int index) {
        text += kHex[guid.bytes[index] >> 4];
        text += kHex[guid.bytes[index] & 15];
    };
    for (int i = 3; i >= 0; --i) put(i);
    text += '-';
    put(5), put(4);
    text += '-';
    put(7), put(6);
    text += '-';
    put(8), put(9);
    text += '-';
    for (int i = 10; i < 16; ++i) put(i);
    return text + "}";
}

// Widening first avoids 32-bit overflow. 0 to 65535 gives 65536 / 2 = 32768; -10000 to 10000 gives
// 1 / 2, which truncates to 0.
int64_t JoystickCentre(int32_t minimum, int32_t maximum) { return ((int64_t)minimum + maximum + 1) / 2; }

std::vector<JoystickEvent> JoystickEventsOf(const JoystickState& state, int64_t centre, int64_t dead_zone)
{
    std::vector<JoystickEvent> events;
    // The edge belongs to the dead zone: with centre 0 and dead zone 2000, -2000 fires nothing and
    // -2001 fires left.
    if (state.x < centre - dead_zone) events.push_back({kJoystickLeft, -1});
    else if (state.x > centre + dead_zone) events.push_back({kJoystickRight, -1});
    if (state.y < centre - dead_zone) events.push_back({kJoystickUp, -1});
    else if (state.y > centre + dead_zone) events.push_back({kJoystickDown, -1});
    for (int i = 0; i < 32; ++i)
        if (state.buttons[i] & 0x80) events.push_back({kJoystickPress, i});
    return events;
}
