#include <gtest/gtest.h>

#include "objects/media/printer/wrapped_text.h"

namespace {

// Every character 10 units wide, lines 12 high, the device's tab 80 wide;
// byte 0x81 leads a double-byte character. Records what is drawn.
class GridCanvas : public TextCanvas {
public:
    struct Drawn {
        int x, y;
        std::string text;
        bool operator==(const Drawn& o) const { return x == o.x && y == o.y && text == o.text; }
    };
    std::vector<Drawn> drawn;
    int tab_stop = 0;
    int clips = 0;

    int LineHeight() override { return 12; }
    int CharWidth(unsigned char) override { return 10; }
    int DefaultTabWidth() override { return 80; }
    bool IsLeadByte(unsigned char c) override { return c == 0x81; }
    void BeginClip(const TextRect& rect) override { clip_ = rect; ++clips; }
    void EndClip() override { --clips; }
    bool IsVisible(const TextRect& strip) override { return strip.top < clip_.bottom && strip.bottom > clip_.top; }
    void Draw(int x, int y, const char* text, size_t length, int stop) override
    {
        drawn.push_back({x, y, std::string(text, length)});
        tab_stop = stop;
    }

private:
    TextRect clip_{};
};

using Lines = std::vector<GridCanvas::Drawn>;

TEST(WrappedText, WrapsAtTheLastBlankAndSkipsBlanks)
{
    GridCanvas canvas;
    std::string text = "one two three   four";
    TextRect rect = {5, 0, 85, 100};  // 8 characters a line
    EXPECT_EQ(DrawWrappedText(canvas, text, true, 32, &rect, 0, text.size(), false), text.size());
    EXPECT_EQ(canvas.drawn, (Lines{{5, 0, "one two "}, {5, 12, "three   "}, {5, 24, "four"}}));
    EXPECT_EQ(rect.bottom, 36);
    EXPECT_EQ(canvas.clips, 0);
}

TEST(WrappedText, BreaksAWordLongerThanTheLine)
{
    GridCanvas canvas;
    std::string text = "abcdefghijk";
    TextRect rect = {0, 0, 40, 100};
    DrawWrappedText(canvas, text, true, 32, &rect, 0, text.size(), false);
    EXPECT_EQ(canvas.drawn, (Lines{{0, 0, "abcd"}, {0, 12, "efgh"}, {0, 24, "ijk"}}));
}

TEST(WrappedText, StopsWhereTheRectangleEndsAndAnswersThePosition)
{
    GridCanvas canvas;
    std::string text = "aaaa bbbb cccc dddd";
    TextRect rect = {0, 0, 40, 30};  // room for two lines
    size_t reached = DrawWrappedText(canvas, text, true, 32, &rect, 0, text.size(), false);
    EXPECT_EQ(text.substr(reached), "cccc dddd");
    EXPECT_EQ(rect.bottom, 24);
    EXPECT_EQ(canvas.drawn.size(), 2u);
}

TEST(WrappedText, LineBreaksEmptyLinesAndMeasuring)
{
    GridCanvas canvas;
    std::string text = "ab\r\n\ncd";
    TextRect rect = {0, 0, 100, 100};
    EXPECT_EQ(DrawWrappedText(canvas, text, true, 32, &rect, 0, text.size(), true), text.size());
    EXPECT_TRUE(canvas.drawn.empty());
    EXPECT_EQ(rect.bottom, 36);  // "ab", the empty line, "cd"
}

TEST(WrappedText, WithoutWrapALineIsCutOneCharacterPastTheWidth)
{
    GridCanvas canvas;
    std::string text = "abcdefgh\nxy\x81\x82z";
    TextRect rect = {0, 0, 25, 100};
    DrawWrappedText(canvas, text, false, 32, &rect, 0, text.size(), false);
    EXPECT_EQ(canvas.drawn, (Lines{{0, 0, "abc"}, {0, 12, "xy\x81\x82"}}));
}

TEST(WrappedText, DoubleByteCharactersStayWhole)
{
    GridCanvas canvas;
    std::string text = "a\x81\x82\x81\x82";
    TextRect rect = {0, 0, 20, 100};
    DrawWrappedText(canvas, text, true, 32, &rect, 0, text.size(), false);
    EXPECT_EQ(canvas.drawn, (Lines{{0, 0, "a"}, {0, 12, "\x81\x82"}, {0, 24, "\x81\x82"}}));
}

TEST(WrappedText, TabsExpandToTheScaledStop)
{
    GridCanvas canvas;
    std::string text = "a\tb\tc";
    TextRect rect = {0, 0, 45, 100};  // stop 40: "a\tb" ends at 50, too wide
    DrawWrappedText(canvas, text, true, 16, &rect, 0, text.size(), false);
    EXPECT_EQ(canvas.tab_stop, 40);
    EXPECT_EQ(canvas.drawn, (Lines{{0, 0, "a\t"}, {0, 12, "b\t"}, {0, 24, "c"}}));
}

TEST(WrappedText, StartAndEnd)
{
    GridCanvas canvas;
    std::string text = "hello world";
    TextRect rect = {0, 0, 1000, 100};
    EXPECT_EQ(DrawWrappedText(canvas, text, true, 32, &rect, 20, 30, false), text.size());
    EXPECT_TRUE(canvas.drawn.empty());
    EXPECT_EQ(DrawWrappedText(canvas, text, true, 32, &rect, 6, 99, false), text.size());
    EXPECT_EQ(canvas.drawn, (Lines{{0, 0, "world"}}));
}

TEST(WrappedText, ExtentGrowsUntilAllOfTheTextIsTaken)
{
    GridCanvas canvas;
    std::string text = "aaaa bbbb cccc dddd eeee";
    TextExtent fits = WrappedTextExtent(canvas, text, 500, 32, {240, 12});
    EXPECT_EQ(fits.width, 240);
    EXPECT_EQ(fits.height, 12);
    TextExtent wrapped = WrappedTextExtent(canvas, text, 50, 32, {240, 12});
    EXPECT_EQ(wrapped.width, 50);
    EXPECT_EQ(wrapped.height, 60);  // five lines
    EXPECT_TRUE(canvas.drawn.empty());
    // A text far wider than its column guesses a height beyond the int range.
    TextExtent narrow = WrappedTextExtent(canvas, text, 1, 32, {2000000000, 1000});
    EXPECT_EQ(narrow.width, 1);
    EXPECT_GT(narrow.height, 0);
}

}  // namespace
