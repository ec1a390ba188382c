/*
 * Turns data-file types, section paths and scalar values to and from the text an INI file holds.
 * The path builders join a parent and a member with a dot when saving, and the tokenizer splits
 * such names again when loading. The value readers report no errors: text they can't read becomes
 * 0 or false.
 */
#include "objects/desktop/datafile/datafile_text.h"

#include <cstdio>

#include "engine/vm/number_text.h"

// Indexed by DataFileType, so the order must follow the enum's.
static const char* const kTypeNames[] = {"string", "integer", "boolean", "float", "object", "array"};

const char* datafile_type_name(DataFileType type)
{
    return type < DATAFILE_UNKNOWN ? kTypeNames[type] : "";
}

DataFileType datafile_type_of(const std::string& text)
{
    for (int type = 0; type < DATAFILE_UNKNOWN; ++type)
        if (text == kTypeNames[type]) return (DataFileType)type;
    return DATAFILE_UNKNOWN;
}

std::string datafile_member_path(const std::string& parent, const char* name)
{
    return parent + '.' + name;
}

std::string datafile_element_path(const std::string& parent, uint64_t index)
{
    char digits[16];
    // The longest result, "-2147483648", takes 12 bytes with its terminator.
    std::snprintf(digits, sizeof digits, "%d", (int)(int32_t)(uint32_t)index);
    return parent + '.' + digits;
}

std::vector<std::string> datafile_path_tokens(const std::string& section)
{
    std::vector<std::string> tokens;
    size_t start = 0;
    while (start < section.size()) {
        size_t end = section.find_first_of(". ", start);
        if (end == std::string::npos) end = section.size();
        if (end > start) tokens.push_back(section.substr(start, end - start));
        // In "a..b" the second dot is found at start itself, so nothing is pushed and the scan
        // moves on.
        start = end + 1;
    }
    return tokens;
}

static bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int64_t datafile_read_integer(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && is_blank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    // Accumulated as a negative number, whose range is the larger one.
    int64_t value = 0;
    bool overflow = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        int digit = text[i] - '0';
        // Tests before multiplying, since signed overflow is undefined. At -922337203685477580 a
        // digit 8 still fits and gives INT64_MIN, while 9 sets the flag.
        if (value < (INT64_MIN + digit) / 10) overflow = true;
        if (!overflow) value = value * 10 - digit;
    }
    if (overflow) return negative ? INT64_MIN : INT64_MAX;
    // INT64_MIN has no positive counterpart, so "9223372036854775808" is held at INT64_MAX here.
    if (!negative) return value == INT64_MIN ? INT64_MAX : -value;
    return value;
}

double datafile_read_float(const std::string& text)
{
    std::u16string units(text.begin(), text.end());
    double value = 0;
    if (number_read_double(units.data(), units.size(), &value) == 0) return 0;
    return value;
}

bool datafile_read_boolean(const std::string& text)
{
    static const char kTrue[] = "true";
    // Checked first, so the loop can index four characters.
    if (text.size() != 4) return false;
    for (size_t i = 0; i < 4; ++i)
        if ((text[i] | 0x20) != kTrue[i]) return false;
    return true;
}
