// The operating-system code, the sliding path, the DEVNAMES block and the
// printer list.
#include <gtest/gtest.h>

#include "small_helpers.h"

TEST(SmallHelpers, OsVersionCodes)
{
    struct Case {
        int platform;
        uint32_t major, minor;
        int code;
    };
    // Code 5 is not one version: NT 3.51 gets it, and so do 5.2, 6.0 and 10.0. Likewise 2 stands
    // for Windows 95 and for an unknown platform, whatever its version numbers.
    const Case cases[] = {
        {OS_PLATFORM_WIN32S, 3, 10, 1},
        {OS_PLATFORM_WINDOWS, 4, 0, 2},   // Windows 95
        {OS_PLATFORM_WINDOWS, 4, 10, 3},  // 98
        {OS_PLATFORM_WINDOWS, 4, 90, 4},  // Me
        {OS_PLATFORM_NT, 3, 51, 5},
        {OS_PLATFORM_NT, 4, 0, 6},
        {OS_PLATFORM_NT, 5, 0, 7},
        {OS_PLATFORM_NT, 5, 1, 8},
        {OS_PLATFORM_NT, 5, 2, 5},
        {OS_PLATFORM_NT, 6, 0, 5},  // Vista
        {OS_PLATFORM_NT, 10, 0, 5},
        {3, 5, 1, 2},  // CE and others
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.code, OsVersionCode(c.platform, c.major, c.minor)) << c.platform << " " << c.major << "." << c.minor;
}

TEST(SmallHelpers, SlidePathFollowsXWithTruncatedY)
{
    std::vector<SlidePoint> right = SlidePath(0, 0, 10, 5);
    ASSERT_EQ(12u, right.size());  // the start, then x = 0..10
    EXPECT_EQ((SlidePoint{0, 0}), right[0]);
    // y is the height times the distance travelled, divided by the width: at x = 3, 3 * 5 / 10
    // gives 1. The start point appears twice, once by itself and once as x = 0.
    const int right_y[] = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5};
    for (int x = 0; x <= 10; ++x) EXPECT_EQ((SlidePoint{x, right_y[x]}), right[x + 1]) << x;

    std::vector<SlidePoint> left = SlidePath(10, 0, 0, 5);
    ASSERT_EQ(12u, left.size());
    // Going left, y depends on the distance from the start and not on x itself, so the same table
    // serves both directions.
    for (int k = 0; k <= 10; ++k) EXPECT_EQ((SlidePoint{10 - k, right_y[k]}), left[k + 1]) << k;

    // Upwards, y truncates toward zero: -7 * 1 / 3 is -2.
    std::vector<SlidePoint> up = SlidePath(0, 0, 3, -7);
    ASSERT_EQ(5u, up.size());
    EXPECT_EQ((SlidePoint{1, -2}), up[2]);
    // -14 / 3 gives -4 here, where rounding down would give -5.
    EXPECT_EQ((SlidePoint{2, -4}), up[3]);
    EXPECT_EQ((SlidePoint{3, -7}), up[4]);

    // A vertical path steps along y and does not repeat its start: y = 3, 2, 1, 0 makes four
    // points.
    std::vector<SlidePoint> vertical = SlidePath(4, 3, 4, 0);
    ASSERT_EQ(4u, vertical.size());
    for (int k = 0; k < 4; ++k) EXPECT_EQ((SlidePoint{4, 3 - k}), vertical[k]);

    // With no distance to cover there are no points at all, not even the start.
    EXPECT_TRUE(SlidePath(7, 7, 7, 7).empty());
}

TEST(SmallHelpers, DevNamesBlock)
{
    std::vector<uint8_t> block = BuildDevNames("winspool", "LaserJet 4", "LPT1:");
    // The 8-byte head is followed by the texts with their zeros: 8 + 9 = 17, 17 + 11 = 28 and 28 +
    // 6 = 34. The offsets are 16-bit, low byte first.
    ASSERT_EQ(34u, block.size());
    EXPECT_EQ(8, block[0] | block[1] << 8);
    EXPECT_EQ(17, block[2] | block[3] << 8);
    EXPECT_EQ(28, block[4] | block[5] << 8);
    EXPECT_EQ(0, block[6] | block[7] << 8);
    EXPECT_EQ("winspool", std::string((const char*)&block[8]));
    EXPECT_EQ("LaserJet 4", std::string((const char*)&block[17]));
    EXPECT_EQ("LPT1:", std::string((const char*)&block[28]));
    EXPECT_EQ(0, block[33]);

    std::vector<uint8_t> empty = BuildDevNames("winspool", "", "");
    // Empty texts still take one zero byte each, so their offsets stay distinct: 17, then 18, and
    // 19 bytes in all.
    ASSERT_EQ(19u, empty.size());
    EXPECT_EQ(17, empty[2] | empty[3] << 8);
    EXPECT_EQ(18, empty[4] | empty[5] << 8);
}

TEST(SmallHelpers, PrinterListAnswersErrorPastTheEnd)
{
    CPrinterList printers({{"First", "Hall", "first", "LPT1:"}, {"Second", "", "", "FILE:"}});
    EXPECT_EQ(2u, printers.count());
    EXPECT_EQ("Second", printers.GetPrinterName(1));
    EXPECT_EQ("FILE:", printers.GetPortName(1));
    EXPECT_EQ("Hall", printers.GetLocation(0));
    EXPECT_EQ("Error", printers.GetPrinterName(2));
    EXPECT_EQ("Error", printers.GetPortName(2));
    // The largest index would become -1 if taken as signed and slip past a plain comparison with
    // the count.
    EXPECT_EQ("Error", printers.GetPrinterName(UINT32_MAX));
    EXPECT_EQ(0u, CPrinterList().count());
    EXPECT_EQ("Error", CPrinterList().GetPrinterName(0));
}
