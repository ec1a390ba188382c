// The section path and value text rules of data files.
#include <gtest/gtest.h>

#include <cmath>

#include "objects/desktop/datafile/datafile_text.h"

namespace {

using Tokens = std::vector<std::string>;

// The "..a. .b.." case puts separators at the start, mixed in the middle and at the end. Input
// made only of separators must give no tokens, which the loader relies on to skip a section.
TEST(DataFileText, PathTokens)
{
    const struct {
        const char* section;
        Tokens tokens;
    } cases[] = {
        {"cfg", {"cfg"}},
        {"cfg.name", {"cfg", "name"}},
        {"a b", {"a", "b"}},
        {"list.0.x", {"list", "0", "x"}},
        {"..a. .b..", {"a", "b"}},
        {". .", {}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.tokens, datafile_path_tokens(c.section)) << c.section;
}

TEST(DataFileText, MemberAndElementPaths)
{
    EXPECT_EQ("cfg.name", datafile_member_path("cfg", "name"));
    EXPECT_EQ("x.2", datafile_element_path("x", 2));
    // Only the low 32 bits of an index are written, as a signed number.
    EXPECT_EQ("x.-2147483648", datafile_element_path("x", 0x80000000u));
    // 0x100000001 keeps only its low 32 bits, 1, so it shares a path with element 1.
    EXPECT_EQ("x.1", datafile_element_path("x", 0x100000001ull));
}

TEST(DataFileText, TypeNames)
{
    // Runs to DATAFILE_UNKNOWN, so a type added before it is covered too.
    for (int type = DATAFILE_STRING; type < DATAFILE_UNKNOWN; ++type)
        EXPECT_EQ(type, datafile_type_of(datafile_type_name((DataFileType)type)));
    // Type names match by exact case, unlike the boolean text.
    EXPECT_EQ(DATAFILE_UNKNOWN, datafile_type_of("String"));
    EXPECT_EQ(DATAFILE_UNKNOWN, datafile_type_of(""));
}

// In "- 1" the blank after the sign ends the number before any digit. The value one past INT64_MAX
// passes the overflow test and is caught only when the sign is applied, while the twenty nines
// trip the overflow flag.
TEST(DataFileText, IntegerReading)
{
    const struct {
        const char* text;
        int64_t value;
    } cases[] = {
        {"5", 5},
        {"  -42", -42},
        {"+7x", 7},
        {"12.9", 12},
        {"", 0},
        {"abc", 0},
        {"- 1", 0},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", INT64_MAX},
        {"-99999999999999999999", INT64_MIN},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value, datafile_read_integer(c.text)) << c.text;
}

TEST(DataFileText, FloatAndBooleanReading)
{
    EXPECT_EQ(1.5, datafile_read_float("1.5"));
    EXPECT_EQ(-2.5e10, datafile_read_float(" -2.5e10"));
    EXPECT_EQ(0.0, datafile_read_float("0."));
    // The word is not a number to the reader and gives 0, yet a decimal too large for a double, as
    // below, gives infinity.
    EXPECT_EQ(0.0, datafile_read_float("Infinity"));
    EXPECT_EQ(0.0, datafile_read_float(""));
    EXPECT_TRUE(std::isinf(datafile_read_float("1e999")));

    for (const char* text : {"true", "TRUE", "tRuE"}) EXPECT_TRUE(datafile_read_boolean(text)) << text;
    // "true " and "trueish" fail on length alone.
    for (const char* text : {"false", "", "1", "yes", "true ", "trueish"}) EXPECT_FALSE(datafile_read_boolean(text)) << text;
}

}  // namespace
