/*
 * Builds small Flash movies in memory, with chosen stage, frame rate, tags and compression, and
 * checks what the header reader and the file functions make of them. BitWriter packs the stage
 * rectangle, Movie wraps it with tags and a file header, and ReadBytes runs the reader over the
 * result. The damaged cases start from a well-formed movie and overwrite a field at a known
 * offset, so they depend on the exact layout Movie writes. The last test goes through real files,
 * including a movie appended to a program.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <vector>

#include "byte_stream.h"
#include "movie_files.h"
#include "movie_header.h"
#include "test_support.h"

namespace {

// Packs values with the highest bit first, across byte boundaries. Take must be called at the end,
// as it pads the last byte with zeros.
class BitWriter {
public:
    void Bits(uint32_t value, int n)
    {
        // Writes the low n bits, so a negative number cast to unsigned keeps its two's complement
        // form as long as it fits in n bits.
        for (int i = n - 1; i >= 0; --i) {
            current_ = static_cast<uint8_t>(current_ << 1 | ((value >> i) & 1));
            if (++used_ == 8) Flush();
        }
    }
    std::vector<uint8_t> Take()
    {
        if (used_) {
            // With the default width the rectangle takes 5 + 4 * 15 = 65 bits; the one bit left
            // over moves up by 7 and makes a ninth byte.
            current_ = static_cast<uint8_t>(current_ << (8 - used_));
            Flush();
        }
        return bytes_;
    }

private:
    void Flush()
    {
        bytes_.push_back(current_);
        current_ = 0;
        used_ = 0;
    }
    std::vector<uint8_t> bytes_;
    uint8_t current_ = 0;
    int used_ = 0;
};

// long_form forces the six-byte tag header even on a short body, which the format allows.
struct Tag {
    uint16_t code;
    std::vector<uint8_t> body;
    bool long_form = false;
};

// A movie: stage in twips, frame rate in 8.8, frame count, tags.
std::vector<uint8_t> Movie(int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax, uint16_t rate, uint16_t count,
                           const std::vector<Tag>& tags, bool compressed = false, int nbits = 15)
{
    BitWriter rect;
    rect.Bits(nbits, 5);
    for (int32_t v : {xmin, xmax, ymin, ymax}) rect.Bits(static_cast<uint32_t>(v), nbits);
    ByteWriter body;
    auto r = rect.Take();
    body.PutBytes(r.data(), r.size());
    body.PutU16(rate);
    body.PutU16(count);
    for (const auto& tag : tags) {
        // The low six bits hold the length, and 0x3F there means that a 32-bit length follows. A
        // body of 63 bytes or more therefore has to take the long form.
        if (tag.long_form || tag.body.size() >= 0x3F) {
            body.PutU16(static_cast<uint16_t>(tag.code << 6 | 0x3F));
            body.PutU32(static_cast<uint32_t>(tag.body.size()));
        } else {
            body.PutU16(static_cast<uint16_t>(tag.code << 6 | tag.body.size()));
        }
        body.PutBytes(tag.body.data(), tag.body.size());
    }
    body.PutU16(0);  // End tag
    ByteWriter file;
    file.PutBytes(compressed ? "CWS" : "FWS", 3);
    file.PutU8(8);
    // Counts the 8-byte file header plus the body before compression, in both kinds of movie.
    file.PutU32(static_cast<uint32_t>(body.Bytes().size() + 8));
    if (!compressed) {
        file.PutBytes(body.Bytes().data(), body.Bytes().size());
    } else {
        // compressBound gives the worst case; compress then lowers n to the size really used, and
        // just that much is written.
        uLongf n = compressBound(static_cast<uLong>(body.Bytes().size()));
        std::vector<uint8_t> packed(n);
        compress(packed.data(), &n, body.Bytes().data(), static_cast<uLong>(body.Bytes().size()));
        file.PutBytes(packed.data(), n);
    }
    return file.Take();
}

bool ReadBytes(const std::vector<uint8_t>& bytes, MovieInfo& info)
{
    MemorySource source(bytes.data(), bytes.size());
    MovieFileReader reader;
    reader.Attach(&source);
    return reader.ReadInfo(info);
}

const Tag kBlueBackground = {9, {0x00, 0x33, 0xCC}};

TEST(MovieHeader, ReadsStageRateCountAndBackground)
{
    for (bool compressed : {false, true}) {
        // The tag before the colour makes the reader step over one first. Twenty twips are a
        // pixel, so 11000 gives 550, and the rate 0x0C80 is 12.5, of which 12 is kept.
        auto movie = Movie(0, 11000, 0, 8000, 0x0C80, 42, {{69, {0, 0, 0, 0}}, kBlueBackground}, compressed);
        MovieInfo info;
        ASSERT_TRUE(ReadBytes(movie, info)) << compressed;
        EXPECT_EQ(info.right, 550);
        EXPECT_EQ(info.bottom, 400);
        EXPECT_EQ(info.frameRate, 12);
        EXPECT_EQ(info.frameCount, 42);
        EXPECT_EQ(info.backgroundColor, 0x0033CC);
        EXPECT_EQ(info.version, 8);
    }
}

TEST(MovieHeader, EdgeCases)
{
    MovieInfo info;
    // Division cuts towards zero: -39 / 20 gives -1, not -2. Without a background tag the colour
    // is reported as -1.
    ASSERT_TRUE(ReadBytes(Movie(-20, 100, -39, 40, 0x1800, 1, {}), info));
    EXPECT_EQ(info.left, -1);
    EXPECT_EQ(info.top, -1);
    EXPECT_EQ(info.right, 5);
    EXPECT_EQ(info.backgroundColor, -1);

    // A long tag header before the colour.
    ASSERT_TRUE(ReadBytes(Movie(0, 20, 0, 20, 0, 1, {{2, std::vector<uint8_t>(5, 1), true}, kBlueBackground}), info));
    EXPECT_EQ(info.backgroundColor, 0x0033CC);

    auto wrong = Movie(0, 20, 0, 20, 0, 1, {});
    wrong[0] = 'X';
    EXPECT_FALSE(ReadBytes(wrong, info));
}

TEST(MovieHeader, LyingLengthsFailOrStopCleanly)
{
    // Declared file length under 8.
    auto movie = Movie(0, 20, 0, 20, 0, 1, {kBlueBackground}, true);
    // Offset 4 is the length field, behind the three signature bytes and the version.
    StoreU32(&movie[4], 4);
    MovieInfo info;
    EXPECT_FALSE(ReadBytes(movie, info));

    // A tag length that would wrap a 32-bit position, and a compressed movie
    // that claims 4 GB: both end without a colour and without a huge buffer.
    auto wrap = Movie(0, 20, 0, 20, 0, 1, {{2, {}, true}, kBlueBackground});
    size_t tag_length_at = wrap.size() - 2 - 5 - 4;  // End tag, colour tag, then our length
    // Added in 32 bits, this length would act as -16 and send the reader backwards.
    StoreU32(&wrap[tag_length_at], 0xFFFFFFF0u);
    ASSERT_TRUE(ReadBytes(wrap, info));
    EXPECT_EQ(info.backgroundColor, -1);

    auto huge = Movie(0, 20, 0, 20, 0, 1, {}, true);
    StoreU32(&huge[4], 0xFFFFFFFFu);
    ASSERT_TRUE(ReadBytes(huge, info));
    EXPECT_EQ(info.backgroundColor, -1);

    // A bare header that claims 20 bytes but has no body still counts as read.
    std::vector<uint8_t> tiny = {'F', 'W', 'S', 1, 20, 0, 0, 0};
    EXPECT_TRUE(ReadBytes(tiny, info));
}

TEST(MovieFiles, DetectionByNameAndAppendedMovie)
{
    ScratchFolder folder;
    auto movie = Movie(0, 6400, 0, 4800, 0x1800, 1, {kBlueBackground});
    // The contents are no movie, so the extension alone decides here, whatever its case.
    std::string swf = folder.path() + "any.SWF";
    WriteFileBytes(swf, Bytes("not a movie at all"));
    EXPECT_TRUE(IsMovieFile(swf));

    std::vector<uint8_t> projector = Bytes("MZ projector code");
    projector.insert(projector.end(), movie.begin(), movie.end());
    ByteWriter trailer;
    // The trailer follows the movie: a fixed marker, then the movie's size, from which its start
    // can be found.
    trailer.PutU32(0xFA123456);
    trailer.PutU32(static_cast<uint32_t>(movie.size()));
    projector.insert(projector.end(), trailer.Bytes().begin(), trailer.Bytes().end());
    std::string exe = folder.path() + "projector.exe";
    WriteFileBytes(exe, projector);
    EXPECT_TRUE(IsMovieFile(exe));

    MovieInfo info;
    ReadMovieInfo(exe, info);
    EXPECT_EQ(info.right, 320);
    EXPECT_EQ(info.backgroundColor, 0x0033CC);
    int width = 0, height = 0;
    GetMovieSize(exe, width, height);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);

    std::string plain_exe = folder.path() + "plain.exe";
    WriteFileBytes(plain_exe, Bytes("MZ nothing appended here"));
    EXPECT_FALSE(IsMovieFile(plain_exe));
    auto lying = projector;
    // The last four bytes are the size; this one is larger than the whole file and must be
    // refused.
    StoreU32(&lying[lying.size() - 4], 0x7FFFFFFF);
    WriteFileBytes(plain_exe, lying);
    EXPECT_FALSE(HasAppendedMovie(plain_exe));
    EXPECT_FALSE(IsMovieFile(folder.path() + "missing.exe"));

    // info still holds the projector's values, so this also shows that a failed read resets them.
    ReadMovieInfo(folder.path() + "missing.swf", info);
    EXPECT_EQ(info.backgroundColor, -1);
    EXPECT_EQ(info.right, 0);
}

}  // namespace
