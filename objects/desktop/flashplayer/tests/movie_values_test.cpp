// The value rules of movie variables and the movie-to-window mapping.
#include <gtest/gtest.h>

#include "engine/corelib/tests/test_text.h"
#include "objects/desktop/flashplayer/flash_bindings.h"
#include "objects/desktop/flashplayer/movie_values.h"

namespace {

// Checks, without a window or control, the plain rules that FlashPlayer's variables rest on: how
// text becomes a typed value, how a leading integer is read, how lists split at commas, how movie
// coordinates map to the window, and how bound names are found. The first and third tests run a
// table of cases; the binding test instead walks one FlashBindings object through a sequence in
// which each expectation depends on the binds and unbinds before it.
TEST(MovieValues, ParseTable)
{
    struct Case {
        const char* text;
        MovieValue::Kind kind;
        int32_t integer;
        double real;
    } cases[] = {
        {"12", MovieValue::Integer, 12, 0},
        {"-5", MovieValue::Integer, -5, 0},
        {"", MovieValue::Integer, 0, 0},
        {"0x10", MovieValue::Integer, 16, 0},
        {"012", MovieValue::Integer, 10, 0},            // octal
        {" 7", MovieValue::Integer, 7, 0},              // leading space is read over
        {"99999999999", MovieValue::Integer, 2147483647, 0},
        {"-99999999999", MovieValue::Integer, -2147483647 - 1, 0},
        {"1.5", MovieValue::Double, 0, 1.5},
        {"08", MovieValue::Double, 0, 8},               // not octal, but a number
        {"1e3", MovieValue::Double, 0, 1000},
        {"-.25", MovieValue::Double, 0, -0.25},
        {"true", MovieValue::Boolean, 1, 0},
        {"false", MovieValue::Boolean, 0, 0},
        {"undefined", MovieValue::Undefined, 0, 0},
        {"True", MovieValue::Text, 0, 0},
        {"12px", MovieValue::Text, 0, 0},
        {"1e", MovieValue::Text, 0, 0},
        {"inf", MovieValue::Text, 0, 0},
        {".", MovieValue::Text, 0, 0},
        {"0x", MovieValue::Text, 0, 0},
    };
    for (const Case& c : cases) {
        // Names the failing row, since the expectations below share their lines between rows.
        SCOPED_TRACE(c.text);
        MovieValue value = ParseMovieValue(U(c.text));
        EXPECT_EQ(c.kind, value.kind);
        // Only the field that belongs to the kind is compared; the other columns of a row are
        // fillers.
        if (c.kind == MovieValue::Integer) {
            EXPECT_EQ(c.integer, value.integer);
        } else if (c.kind == MovieValue::Double) {
            EXPECT_DOUBLE_EQ(c.real, value.real);
        } else if (c.kind == MovieValue::Boolean) {
            EXPECT_EQ(c.integer != 0, value.boolean);
        }
    }
    // A unit beyond ASCII keeps the whole text a text.
    EXPECT_EQ(MovieValue::Text, ParseMovieValue(u"1\u00B2").kind);
}

TEST(MovieValues, LeadingIntegerAndCommas)
{
    // Reading stops at the first unit that is no digit, so "3 items" gives 3 and "none" gives 0.
    // Values too large for 32 bits are held at the limit.
    EXPECT_EQ(5001, MovieTextToInt(u"5001"));
    EXPECT_EQ(3, MovieTextToInt(u"3 items"));
    EXPECT_EQ(0, MovieTextToInt(u"none"));
    EXPECT_EQ(-2, MovieTextToInt(u"-2"));
    EXPECT_EQ(2147483647, MovieTextToInt(u"1234567890123"));

    // The text has five pieces, three of them empty. The empty ones are dropped, and the space
    // inside "b c" is kept.
    std::vector<std::u16string> pieces = SplitAtCommas(u",a,,b c,");
    ASSERT_EQ(2u, pieces.size());
    EXPECT_EQ(u"a", pieces[0]);
    EXPECT_EQ(u"b c", pieces[1]);
    EXPECT_TRUE(SplitAtCommas(u",,").empty());
    EXPECT_TRUE(SplitAtCommas(u"").empty());
}

TEST(MovieValues, MovieToWindowByScaleMode)
{
    // The factors for a 400x300 stage in 800x800 are 2 across and 2.667 down. Show all takes the
    // smaller: 600 high, so (800 - 600) / 2 = 100 above. No border takes the larger: 1066.67 wide,
    // so the left edge is -133.33, cut to -133. In the last row 10.9 * 2 = 21.8 gives 21, and -3.5
    // * 2 + 100 gives 93.
    struct Case {
        int stage_w, stage_h, client_w, client_h, mode;
        double x_min, x_max, y_min, y_max;
        MovieWindowRect expected;
    } cases[] = {
        {400, 300, 800, 800, 0, 0, 400, 0, 300, {0, 800, 100, 700}},   // show all: bars above and below
        {400, 300, 800, 800, 1, 0, 400, 0, 300, {-133, 933, 0, 800}},  // no border: cut at the sides
        {400, 300, 800, 800, 2, 0, 400, 0, 300, {0, 800, 0, 800}},     // exact fit
        {400, 300, 800, 800, 3, 0, 400, 0, 300, {200, 600, 250, 550}}, // no scale: centred
        {400, 300, 800, 800, 0, 10.9, 20.9, -3.5, 3.5, {21, 41, 93, 107}},  // truncated toward zero
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        MovieWindowRect rect;
        ASSERT_TRUE(MovieToWindow(c.x_min, c.x_max, c.y_min, c.y_max, c.stage_w, c.stage_h, c.client_w, c.client_h,
                                  c.mode, &rect));
        EXPECT_EQ(c.expected.left, rect.left);
        EXPECT_EQ(c.expected.right, rect.right);
        EXPECT_EQ(c.expected.top, rect.top);
        EXPECT_EQ(c.expected.bottom, rect.bottom);
    }
    MovieWindowRect rect;
    // A stage without positive width and height has no scale, so the mapping reports failure.
    EXPECT_FALSE(MovieToWindow(0, 1, 0, 1, 0, 300, 800, 800, 0, &rect));
    EXPECT_FALSE(MovieToWindow(0, 1, 0, 1, 400, -1, 800, 800, 0, &rect));
    // Coordinates far beyond any window stay defined.
    ASSERT_TRUE(MovieToWindow(-1e300, 1e300, 0, 0, 400, 300, 800, 800, 0, &rect));
    // Results beyond the int range are held at its limits, because converting such a double
    // directly is undefined in C++.
    EXPECT_EQ(-2147483647 - 1, rect.left);
    EXPECT_EQ(2147483647, rect.right);
}

TEST(FlashBindings, ChainsAndPrefixCounts)
{
    // The chain hash folds letter case: both spellings meet in one chain.
    EXPECT_EQ(BindingChain(u"Score"), BindingChain(u"score"));
    // Recomputes the hash from the lower-case letters: 'a' gives 97, then 'b' gives 98 ^ (97 << 5)
    // = 3138, and 3138 % 17 is chain 10.
    uint32_t h = 0;
    for (char16_t c : std::u16string(u"ab")) h = (h >> 7) ^ (h >> 16) ^ c ^ (h << 5);
    EXPECT_EQ(h % 17, BindingChain(u"AB"));

    FlashBindings bindings;
    EXPECT_TRUE(bindings.Bind(u"game.score"));
    // A refused duplicate must not raise the prefix count either, or "game" would still be a
    // prefix after both names are unbound below.
    EXPECT_FALSE(bindings.Bind(u"GAME.Score"));  // already bound
    EXPECT_TRUE(bindings.Bind(u"game.lives"));
    // Counts two prefixes, "a" and "a.b"; the full name is not a prefix of itself.
    EXPECT_TRUE(bindings.Bind(u"a.b.c"));
    EXPECT_TRUE(bindings.Bind(u".hidden"));     // a leading dot ends no prefix
    EXPECT_TRUE(bindings.IsPathPrefix(u"game"));
    EXPECT_TRUE(bindings.IsPathPrefix(u"a"));
    EXPECT_TRUE(bindings.IsPathPrefix(u"A.B"));
    EXPECT_FALSE(bindings.IsPathPrefix(u""));
    EXPECT_FALSE(bindings.IsPathPrefix(u"game.score"));

    EXPECT_TRUE(bindings.Unbind(u"game.SCORE"));
    EXPECT_FALSE(bindings.Unbind(u"game.score"));
    EXPECT_TRUE(bindings.IsPathPrefix(u"game"));  // still counted once
    EXPECT_TRUE(bindings.Unbind(u"game.lives"));
    EXPECT_FALSE(bindings.IsPathPrefix(u"game"));
    EXPECT_EQ(nullptr, bindings.Find(u"game.lives"));

    // Clearing has to drop the prefix counts together with the bindings.
    bindings.Clear();
    EXPECT_FALSE(bindings.IsPathPrefix(u"a"));
    EXPECT_EQ(nullptr, bindings.Find(u"a.b.c"));
}

}  // namespace
