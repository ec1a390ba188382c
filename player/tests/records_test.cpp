/*
 * Builds packed, identity, settings, movie list and region mask records with their writers, reads
 * them back, then damages or shortens copies to see the readers refuse them. A small wrapper turns
 * a thrown decode error into text, so tests can compare messages. The settings tests share one
 * filled sample. The offsets and sizes written out here are part of the formats: a change to a
 * writer needs the matching change in its reader and in these numbers.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "crypto/key_derivation.h"
#include "identity_record.h"
#include "movie_list.h"
#include "packed_record.h"
#include "player_exceptions.h"
#include "project_settings.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Gives the exception's text, or the word "decoded" when nothing was thrown, so one string
// comparison covers both outcomes. The text is copied into the result before the exception object
// goes away. An exception of another type passes through and fails the calling test.
std::string DecodeError(const std::vector<uint8_t>& record)
{
    try {
        DecodePackedRecordOrThrow(record.data(), record.size());
    } catch (const CZipException& e) {
        return e.what();
    }
    return "decoded";
}

TEST(PackedRecord, RoundTripsAndIgnoresTheStoredCrc)
{
    auto raw = Bytes("project settings, movie list and masks");
    auto record = EncodePackedRecord(raw);
    ASSERT_EQ(record[0], 'Q');
    ASSERT_EQ(record[2], 1);
    EXPECT_EQ(DecodePackedRecordOrThrow(record.data(), record.size()), raw);

    record[12] ^= 0xFF;  // CRC-32 field: written, never checked
    EXPECT_EQ(DecodePackedRecordOrThrow(record.data(), record.size()), raw);

    record.push_back(0xAA);  // trailing bytes after the record are allowed
    EXPECT_EQ(DecodePackedRecordOrThrow(record.data(), record.size()), raw);
}

TEST(PackedRecord, CorruptRecordsFailWithTheirTexts)
{
    // The damaged copies rely on this little-endian layout: version at offset 2, raw size at 4,
    // packed size at 8, CRC at 12 and the compressed stream from 16. The sixteen-byte copy
    // therefore holds a header and no stream.
    auto good = EncodePackedRecord(Bytes("hello hello hello"));
    auto sixteen = std::vector<uint8_t>(good.begin(), good.begin() + 16);
    auto version2 = good;
    version2[2] = 2;
    auto too_long = good;
    // The packed size counts the bytes after the header, so the size of the whole record is 16
    // more than what is really there.
    too_long[8] = static_cast<uint8_t>(good.size());  // packed size beyond the record
    auto huge_raw = good;
    // Offset 7 is the top byte of the raw size. The record must fail with the length text, not
    // with an out-of-memory error.
    huge_raw[7] = 0x7F;  // raw size of about 2 GB
    auto bad_stream = good;
    // Offset 18 lies inside the stream, past the header checks. The test asks only that decoding
    // fails, because the text depends on where decompression notices the damage.
    bad_stream[18] ^= 0x55;

    EXPECT_EQ(DecodeError(sixteen), "Bad compressed data length");
    EXPECT_EQ(DecodeError(version2), "Bad compressed data header");
    EXPECT_EQ(DecodeError(too_long), "Bad compressed data length");
    EXPECT_EQ(DecodeError(huge_raw), "Bad compressed data length");
    EXPECT_NE(DecodeError(bad_stream), "decoded");

    // Filled beforehand to show that a failed decode empties the output and leaves no old bytes
    // for the caller to use.
    std::vector<uint8_t> raw = {1, 2, 3};
    EXPECT_FALSE(DecodePackedRecord(version2.data(), version2.size(), raw));
    EXPECT_TRUE(raw.empty());

    std::string reported;
    // The reporter is shared state and this one holds a reference to a local string, so it has to
    // be taken out again before the test returns.
    SetExceptionReporter([&](const std::string& m) { reported = m; });
    EXPECT_FALSE(DecodePackedRecordReport(sixteen.data(), sixteen.size(), raw));
    SetExceptionReporter(nullptr);
    EXPECT_EQ(reported, "Bad compressed data length");
}

TEST(PackedRecord, EmptyRawRecordDecodes)
{
    // A raw size of zero is valid data: it gives an empty vector and does not throw.
    auto record = EncodePackedRecord(std::vector<uint8_t>());
    EXPECT_TRUE(DecodePackedRecordOrThrow(record.data(), record.size()).empty());
}

TEST(ZipException, MessagesByCode)
{
    EXPECT_STREQ(CZipException(-3).what(), "The compress(uncompress) input data was corrupted");
    EXPECT_STREQ(CZipException(-5).what(), "There was not enough room in the compress(uncompress) output buffer");
    EXPECT_STREQ(CZipException(-4).what(), "There was not enough memory for compress(uncompress)");
    EXPECT_STREQ(CZipException(-2).what(), "The compress level parameter is invalid");
    EXPECT_STREQ(CZipException(-6).what(), "Compression or uncompression failed");
    // Eight bytes hold seven characters and the NUL, so the message is cut to "The com" and the
    // call still answers true. The help value starts at 7 to show that it is overwritten with 0.
    char small[8];
    unsigned help = 7;
    EXPECT_TRUE(CZipException(-3).GetErrorMessage(small, sizeof small, &help));
    EXPECT_STREQ(small, "The com");
    EXPECT_EQ(help, 0u);
}

TEST(IdentityRecord, ShippedLayoutSplitsAtTheFirstSlash)
{
    std::u16string text = u"Tarvek Studio/Quiz Demo";  // 23 units + NUL = 48 bytes
    auto record = BuildIdentityRecord(text);
    // The 48 bytes of text are followed by 16 reserved bytes and a 16-byte signature: 48 + 16 + 16
    // = 80.
    ASSERT_EQ(record.size(), 80u);
    IdentityInfo info;
    ASSERT_TRUE(ParseIdentityRecord(record.data(), record.size(), "app", info));
    EXPECT_EQ(info.registry_key, "Tarvek Studio");
    EXPECT_EQ(info.profile_name, "Quiz Demo");

    // Only the first slash splits, so later ones stay in the profile name. Without a slash the
    // whole text is the registry key and the caller's fallback, "app", becomes the profile name;
    // an empty text follows the same rule and is not an error.
    const std::pair<std::u16string, std::pair<std::string, std::string>> splits[] = {
        {u"Key/Profile/More", {"Key", "Profile/More"}},
        {u"OnlyKey", {"OnlyKey", "app"}},
        {u"", {"", "app"}},
    };
    for (const auto& c : splits) {
        auto r = BuildIdentityRecord(c.first);
        ASSERT_TRUE(ParseIdentityRecord(r.data(), r.size(), "app", info));
        EXPECT_EQ(info.registry_key, c.second.first);
        EXPECT_EQ(info.profile_name, c.second.second);
    }
}

TEST(IdentityRecord, AnyChangedByteOrShortRecordIsRefused)
{
    auto record = BuildIdentityRecord(u"Key/Profile");
    IdentityInfo info;
    // Flipping one bit at each position covers the text, the reserved bytes and the signature
    // itself, so no part of the record can change unnoticed.
    for (size_t i = 0; i < record.size(); ++i) {
        auto damaged = record;
        damaged[i] ^= 0x01;
        EXPECT_FALSE(ParseIdentityRecord(damaged.data(), damaged.size(), "app", info)) << "byte " << i;
    }
    // 32 bytes is just the size of the reserved bytes and the signature, which leaves no room for
    // even an empty text's NUL.
    std::vector<uint8_t> short_record(32, 0);
    EXPECT_FALSE(ParseIdentityRecord(short_record.data(), short_record.size(), "app", info));
}

TEST(IdentityRecord, TextWithoutItsNulInsideTheRecordIsRefused)
{
    // A correctly signed record whose text runs into the reserved bytes.
    std::vector<uint8_t> body = {'A', 0, 'B', 0};
    // Nonzero filler keeps the reserved bytes from supplying the missing NUL by accident.
    body.insert(body.end(), 16, 0x41);
    uint8_t sig[16];
    // The signature covers text and reserved bytes and must be computed before it is appended.
    // Because it matches, the missing NUL is the only reason left to refuse the record.
    ComputeDataSignature(body.data(), body.size(), sig);
    body.insert(body.end(), sig, sig + 16);
    IdentityInfo info;
    EXPECT_FALSE(ParseIdentityRecord(body.data(), body.size(), "app", info));
}

// Fills the settings with mostly distinct, nonzero values, so that a skipped or swapped field
// shows up in the written bytes. Application texts 1, 2, 4 and 5 stay null on purpose, next to
// text 6, which is present but empty.
ProjectSettings SampleSettings()
{
    ProjectSettings s;
    s.appTexts[0] = "Quiz Demo";
    s.appTexts[3] = "(c) nobody";
    s.appTexts[6] = "";  // empty but present: count 1
    s.windowShape = 2;
    s.borderStyle = 16;
    s.borderIcons = 0x111;
    s.scaleMode = 1;
    s.maskFile = "round";
    s.caption = "Demo";
    s.windowSize = 3;
    s.width = 550;
    s.height = 400;
    s.pos = 4;
    s.x = 10;
    s.y = 20;
    s.bKeepRatio = 1;
    s.keyPress = 0x101;
    s.kioskFlags = 0x110;
    s.hotKeyCode = 'Q';
    s.hotKeyModifiers = 3;
    s.contextMenu = 0x1010;
    s.behaviourFlags = 0x1001;
    for (size_t i = 0; i < kSettingsOpaqueBlockSize; ++i) s.opaqueBlock[i] = static_cast<uint8_t>(i * 3);
    s.soundHelpFlags = 0x1101;
    s.backgroundColor = 0x00FF8040;
    s.helpFile = "help\\demo.chm";
    s.aboutTexts[1] = "http://example.org";
    s.websiteColor = 0xFF;
    s.websiteFont.height = -12;
    s.websiteFont.weight = 700;
    s.websiteFont.underline = 1;
    s.websiteFont.faceName = "Tahoma";
    s.emailFont.faceName = std::string(40, 'F');  // cut to the 32-character face name
    s.aboutFlags = 0x1100;
    s.backgroundPath = "about.bmp";
    s.trailText = "kept";
    s.trailBytes[15] = 9;
    s.trailShort2 = 0xBEEF;
    return s;
}

TEST(ProjectSettings, StreamRoundTripKeepsEveryFieldAndNullTexts)
{
    ProjectSettings s = SampleSettings();
    ByteWriter out;
    WriteProjectSettings(s, out);

    ProjectSettings back;
    ByteReader in(out.Bytes());
    ASSERT_TRUE(ReadProjectSettings(back, in));
    // Nothing may be left over: the reader has to consume exactly what the writer produced.
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_EQ(back.appTexts[0], s.appTexts[0]);
    EXPECT_FALSE(back.appTexts[1].has_value());
    ASSERT_TRUE(back.appTexts[6].has_value());
    EXPECT_EQ(*back.appTexts[6], "");
    EXPECT_EQ(back.emailFont.faceName, std::string(31, 'F'));

    // Writing what was read gives the same bytes except the cut face name.
    s.emailFont.faceName = std::string(31, 'F');
    // Comparing the written bytes stands in for an expectation per field, since a field that was
    // read wrongly would be written out differently.
    ByteWriter again, expected;
    WriteProjectSettings(back, again);
    WriteProjectSettings(s, expected);
    EXPECT_EQ(again.Bytes(), expected.Bytes());
}

TEST(ProjectSettings, NullTextIsCountZeroAndEmptyBufferIsCountOne)
{
    // Default settings have null application texts but a present, empty mask file name. A null
    // text is a bare zero count; an empty one has count 1 for its NUL, stored as one 16-bit unit.
    // The mask count is thus at 7 * 4 + 16 = 44 and its NUL at 48.
    ProjectSettings s;
    ByteWriter out;
    WriteProjectSettings(s, out);
    const auto& b = out.Bytes();
    EXPECT_EQ(LoadU32(b.data()), 0u);                 // first application text: null
    size_t mask_at = 7 * 4 + 16;                       // seven nulls, four words
    EXPECT_EQ(LoadU32(b.data() + mask_at), 1u);        // empty mask file buffer
    EXPECT_EQ(LoadU16(b.data() + mask_at + 4), 0u);
}

TEST(ProjectSettings, ShortStreamStopsAndKeepsLaterFields)
{
    ByteWriter out;
    WriteProjectSettings(SampleSettings(), out);
    auto bytes = out.Bytes();
    // The cuts fall before any data, inside the first count, inside a text, halfway and one byte
    // before the end. At 40, the first text has taken 4 + 10 * 2 = 24 bytes, two nulls 8 and the
    // next count 4, so the cut is 4 bytes into the fourth text.
    for (size_t cut : {size_t(0), size_t(3), size_t(40), bytes.size() / 2, bytes.size() - 1}) {
        ProjectSettings s;
        // The sample stores 0xBEEF here, so 77 survives only if the reader leaves a field alone
        // when the stream ends before it is complete.
        s.trailShort2 = 77;
        ByteReader in(bytes.data(), cut);
        EXPECT_FALSE(ReadProjectSettings(s, in)) << cut;
        EXPECT_EQ(s.trailShort2, 77) << cut;
    }
    // A string count larger than the bytes left is refused, not allocated.
    std::vector<uint8_t> lying = {0xFF, 0xFF, 0xFF, 0x7F, 'a', 0};
    ProjectSettings s;
    ByteReader in(lying);
    EXPECT_FALSE(ReadProjectSettings(s, in));
    EXPECT_FALSE(s.appTexts[0].has_value());
}

TEST(MovieList, ShippedShapeIs284BytesAndRoundTrips)
{
    MovieList m;
    m.listValue = 2;
    m.startMovie = "demoapp";
    for (size_t i = 0; i < kProjectPasswordSize; ++i) m.projectPassword[i] = static_cast<uint8_t>(i);
    // The list has no entries, so 284 bytes is the size of the fixed part.
    auto bytes = WriteMovieList(m);
    EXPECT_EQ(bytes.size(), 284u);

    MovieList back;
    // A leftover value shows that reading replaces the old contents: the written list has no icon
    // file, so the name must come back empty.
    back.iconFile = "old.ico";
    ASSERT_TRUE(ReadMovieList(bytes.data(), bytes.size(), back));
    EXPECT_EQ(back.listValue, 2u);
    EXPECT_EQ(back.startMovie, "demoapp");
    EXPECT_EQ(0, std::memcmp(back.projectPassword, m.projectPassword, kProjectPasswordSize));
    EXPECT_EQ(back.iconFile, "");

    // One missing byte refuses the whole record, and the list is cleared instead of keeping the
    // result of the earlier read.
    EXPECT_FALSE(ReadMovieList(bytes.data(), bytes.size() - 1, back));
    EXPECT_EQ(back.startMovie, "");
}

TEST(MovieList, LongStartMovieIsCutToItsField)
{
    MovieList m;
    // 259 characters and a NUL make 260, so a longer name loses its tail and the write still
    // succeeds.
    m.startMovie = std::string(300, 'm');
    auto bytes = WriteMovieList(m);
    MovieList back;
    ASSERT_TRUE(ReadMovieList(bytes.data(), bytes.size(), back));
    EXPECT_EQ(back.startMovie, std::string(259, 'm'));
}

TEST(RegionMasks, RoundTripAndBounds)
{
    // A mask without bytes is valid and must keep its place in the list.
    std::vector<RegionMask> masks = {{"round", {4, 0, 0, 0, 1, 2, 3, 4}}, {"empty", {}}};
    auto bytes = WriteRegionMasks(masks);
    std::vector<RegionMask> back;
    ASSERT_TRUE(ReadRegionMasks(bytes.data(), bytes.size(), back));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].name, "round");
    EXPECT_EQ(back[0].bytes, masks[0].bytes);
    EXPECT_TRUE(back[1].bytes.empty());

    auto zero = WriteRegionMasks({});
    // The vector still holds two masks from the read above, so this also shows that a count of
    // zero clears it.
    ASSERT_TRUE(ReadRegionMasks(zero.data(), zero.size(), back));
    EXPECT_TRUE(back.empty());

    auto huge_count = bytes;
    // Raises the top byte of the leading count, turning 2 into 0x7F000002, far more masks than the
    // data could hold.
    huge_count[3] = 0x7F;
    EXPECT_FALSE(ReadRegionMasks(huge_count.data(), huge_count.size(), back));
    auto truncated = std::vector<uint8_t>(bytes.begin(), bytes.end() - 1);
    EXPECT_FALSE(ReadRegionMasks(truncated.data(), truncated.size(), back));
}

}  // namespace
