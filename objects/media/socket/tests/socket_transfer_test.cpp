// How bytes move between StringStreams and single system sends and
// receives: partial and failed sends leave the get position on the first
// byte not sent; received bytes go to the put position.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "objects/media/socket/socket_transfer.h"

namespace {

// Feeds the stream transfer helpers with lambdas in place of the system's send and receive, so
// partial, failed and empty transfers can be staged without a socket. The send lambdas record the
// bytes they are offered and answer a chosen count; the tests then compare that answer with the
// stream's get position. The receive lambdas fill the helper's buffer and the tests look at what
// reached the stream. The byte-swapping functions are checked on their own, by value.
MemoryStream StreamOf(const std::string& text) { return MemoryStream(std::vector<uint8_t>(text.begin(), text.end())); }

TEST(SocketByteOrder, SwapsTheLowBitsIntoUnsignedResults)
{
    EXPECT_EQ(socket_swap_short(0x1234), 0x3412);
    EXPECT_EQ(socket_swap_long(1), 16777216u);
    // The low half is 0x55667788, and its four bytes reversed give 0x88776655; the upper half must
    // leave no trace.
    EXPECT_EQ(socket_swap_long(0x1122334455667788LL), 0x88776655u);  // only the low 32 bits
    EXPECT_EQ(socket_swap_long(-1), 0xFFFFFFFFu);
    // Only 0xCDEF, the low 16 bits, takes part, which gives 0xEFCD.
    EXPECT_EQ(socket_swap_short(0xABCDEF), 0xEFCD);
    EXPECT_EQ(socket_swap_long(socket_swap_long(0x0A0B0C0D)), 0x0A0B0C0Du);
}

TEST(SocketSend, GetPositionEndsAfterTheBytesThatWentOut)
{
    struct Case {
        const char* name;
        int64_t start;    // get position before
        int64_t size;     // asked
        int taken;        // what the system takes (-2: all it is given; -1: failure)
        std::string offered;
        int answer;
        int64_t end;  // get position after
    } cases[] = {
        {"all of it", 0, 100, -2, "abcdef", 6, 6},
        {"size limits", 0, 4, -2, "abcd", 4, 4},
        {"from the middle", 2, 100, -2, "cdef", 4, 6},
        {"system takes part", 1, 100, 2, "bcdef", 2, 3},
        {"system takes nothing", 1, 3, 0, "bcd", 0, 1},
        {"send fails", 2, 3, -1, "cde", -1, 2},
    };
    for (const Case& c : cases) {
        MemoryStream stream = StreamOf("abcdef");
        stream.SeekGet(c.start);
        std::string offered;
        // The position must move by the count answered here, not by the count offered. In "system
        // takes part" the stream starts at 1 and offers the five bytes "bcdef"; the lambda answers
        // 2, so the position ends at 3. A failure answers -1 and leaves it at 2.
        int answer = SendFromStream(&stream, c.size, [&](const uint8_t* bytes, int n) {
            offered.assign((const char*)bytes, (size_t)n);
            return c.taken == -2 ? n : c.taken;
        });
        EXPECT_EQ(offered, c.offered) << c.name;
        EXPECT_EQ(answer, c.answer) << c.name;
        EXPECT_EQ(stream.GetPosition(), c.end) << c.name;
    }
}

TEST(SocketSend, ALaterSendContinuesWhereThePartialOneStopped)
{
    MemoryStream stream = StreamOf("0123456789");
    std::string wire;
    auto takes_three = [&](const uint8_t* bytes, int n) {
        int taken = n < 3 ? n : 3;
        wire.append((const char*)bytes, (size_t)taken);
        return taken;
    };
    // The ten bytes go out as 3, 3, 3 and 1, and the next call finds nothing left and answers 0.
    // The loop ends only because each send advances the get position.
    while (SendFromStream(&stream, 100, takes_three) > 0) {
    }
    EXPECT_EQ(wire, "0123456789");
    EXPECT_EQ(stream.GetPosition(), 10);
}

TEST(SocketSend, NothingToSendMakesNoCall)
{
    int calls = 0;
    // Counts the call and then accepts everything, so the final check for zero calls proves that
    // no case got as far as the system.
    auto count_calls = [&](const uint8_t*, int n) { return ++calls, n; };
    MemoryStream empty;
    EXPECT_EQ(SendFromStream(&empty, 10, count_calls), 0);
    MemoryStream at_end = StreamOf("abc");
    at_end.SeekGet(3);
    EXPECT_EQ(SendFromStream(&at_end, 10, count_calls), 0);
    MemoryStream beyond = StreamOf("abc");
    // Position 7 lies past the three bytes, so a plain length minus position would be -4; the
    // expected answer is still 0.
    beyond.SeekGet(7);
    EXPECT_EQ(SendFromStream(&beyond, 10, count_calls), 0);
    MemoryStream zero_size = StreamOf("abc");
    EXPECT_EQ(SendFromStream(&zero_size, 0, count_calls), 0);
    EXPECT_EQ(SendFromStream(&zero_size, -5, count_calls), 0);
    // The stream holds three bytes but is open for writing only, so none of them may be sent.
    MemoryStream write_only(std::vector<uint8_t>{1, 2, 3}, MemoryStream::kOut);
    EXPECT_EQ(SendFromStream(&write_only, 10, count_calls), 0);
    EXPECT_EQ(calls, 0);
}

TEST(SocketSend, AStaleEndOfFileStateDoesNotBlockTheSend)
{
    MemoryStream stream = StreamOf("abc");
    uint8_t sink[8];
    stream.Read(sink, sizeof sink);  // past the end: end-of-file state
    stream.SeekGet(1);
    stream.Read(sink, 8);  // sets it again, position at the end
    stream.SeekGet(1);
    std::string offered;
    EXPECT_EQ(SendFromStream(&stream, 10,
                             [&](const uint8_t* b, int n) { return offered.assign((const char*)b, (size_t)n), n; }),
              2);
    EXPECT_EQ(offered, "bc");
}

TEST(SocketReceive, WritesWhatCameAtThePutPosition)
{
    MemoryStream stream = StreamOf("head:");
    int asked = 0;
    int count = ReceiveIntoStream(&stream, 16, [&](uint8_t* buffer, int size) {
        asked = size;
        // Only 4 of the 16 bytes asked for are filled, and the count answered decides how many are
        // appended: five bytes of "head:" become nine.
        memcpy(buffer, "data", 4);
        return 4;
    });
    EXPECT_EQ(count, 4);
    EXPECT_EQ(asked, 16);
    EXPECT_EQ(std::string(stream.Bytes().begin(), stream.Bytes().end()), "head:data");
}

TEST(SocketReceive, AnOrderlyCloseOrAFailureWritesNothing)
{
    for (int result : {0, -1}) {
        MemoryStream stream = StreamOf("x");
        // The lambda scribbles into the buffer before it answers 0 or -1, so a helper that wrote
        // without looking at the result would make the stream longer than 1.
        EXPECT_EQ(ReceiveIntoStream(&stream, 8, [&](uint8_t* buffer, int) { return buffer[0] = 'y', result; }), result);
        EXPECT_EQ(stream.Length(), 1u);
    }
}

TEST(SocketReceive, AHugeSizeAsksForABoundedBuffer)
{
    MemoryStream stream;
    int asked = 0;
    // The size must be capped while it is still 64 bits wide: 1 << 40 has 32 zero low bits, so
    // cutting it to an int first would ask for 0 bytes.
    ReceiveIntoStream(&stream, (int64_t)1 << 40, [&](uint8_t*, int size) { return asked = size, 0; });
    EXPECT_EQ(asked, kSocketReceiveLimit);
    int calls = 0;
    EXPECT_EQ(ReceiveIntoStream(&stream, 0, [&](uint8_t*, int) { return ++calls; }), 0);
    EXPECT_EQ(calls, 0);
}

}  // namespace
