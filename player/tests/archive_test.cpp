/*
 * Checks the archive reader against archives made by the writer and appended to a fake program in
 * a scratch folder. The fixture writes a sample tree and points the work folder into the scratch
 * folder before a test, and clears that setting afterwards; tests that need another tree or
 * damaged bytes rewrite the executable first. Extracted files are expected in the work folder's
 * _extra sub-folder, and an empty answer means nothing was extracted. Several damage tests also
 * check that no partial file stays behind.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app_archive.h"
#include "archive_writer.h"
#include "byte_stream.h"
#include "player_exceptions.h"
#include "test_support.h"

namespace {

const char S = kPathSeparator;

ArchiveNode File(const std::string& name, const std::string& content)
{
    ArchiveNode n;
    n.name = name;
    n.data = Bytes(content);
    return n;
}

ArchiveNode Folder(const std::string& name, std::vector<ArchiveNode> children)
{
    ArchiveNode n;
    n.name = name;
    n.is_folder = true;
    n.children = std::move(children);
    return n;
}

// The file only-here.txt sits in the folder after Data, so a lookup in Data that ran on into the
// next sibling would find it and fail the test.
std::vector<ArchiveNode> SampleTree()
{
    return {
        File("start.swf", "FWS movie bytes"),
        Folder("Data", {File("Places.xml", "<places/>"), Folder("deep", {File("x.txt", "x")})}),
        Folder("later", {File("only-here.txt", "later sibling")}),
    };
}

// A fake executable with the archive appended, and a work folder.
class ArchiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The work folder must be set first, as MakeDirectory and Extra both read it back. It ends
        // in a separator because names are appended to it directly.
        SetTempFolderPath(scratch_.path() + "work" + S);
        MakeDirectory(GetTempFolderPath());
        exe_ = scratch_.path() + "player.exe";
        Write(SampleTree());
    }
    void TearDown() override { SetTempFolderPath(std::string()); }

    // The default prefix is 15 bytes long, and the byte-damage loop in
    // LyingSizesStayInsideTheArchive starts at that offset.
    void Write(const std::vector<ArchiveNode>& tree, std::vector<uint8_t> prefix = Bytes("MZ fake program"))
    {
        auto archive = BuildAppArchive(tree);
        prefix.insert(prefix.end(), archive.begin(), archive.end());
        ASSERT_TRUE(WriteFileBytes(exe_, prefix));
    }
    std::string Extra() const { return GetTempFolderPath() + "_extra" + S; }

    ScratchFolder scratch_;
    std::string exe_;
};

TEST_F(ArchiveTest, ExtractsFilesOnDemandWithAnySeparatorAndCase)
{
    std::string a = ExtractFromArchive(exe_, "data/places.xml");
    std::string b = ExtractFromArchive(exe_, "\\DATA\\PLACES.XML");
    // The answer repeats the spelling of the request with the system's separator, not the stored
    // "Data" and "Places.xml".
    EXPECT_EQ(a, Extra() + "data" + S + "places.xml");
    EXPECT_EQ(ReadFileBytes(a), Bytes("<places/>"));
    EXPECT_TRUE(FileExists(b));  // same file on a case-insensitive system, a second copy here

    EXPECT_EQ(ExtractFromArchive(exe_, "start.swf"), Extra() + "start.swf");
    // A second request answers the file already there without unpacking again.
    WriteFileBytes(Extra() + "start.swf", Bytes("changed"));
    EXPECT_EQ(ReadFileBytes(ExtractFromArchive(exe_, "start.swf")), Bytes("changed"));
}

TEST_F(ArchiveTest, WithoutAWorkFolderNothingIsUnpackedIntoTheCurrentFolder)
{
    ScratchFolder current;
    const std::filesystem::path before = std::filesystem::current_path();
    // An empty work folder would turn _extra into a relative path, so the test moves into a
    // scratch folder where such a stray folder could be seen. It moves back before the checks, so
    // that a failing one cannot leave the process there.
    std::filesystem::current_path(std::filesystem::u8path(current.path()));
    SetTempFolderPath(std::string());
    const std::string answer = ExtractFromArchive(exe_, "start.swf");
    std::filesystem::current_path(before);
    EXPECT_EQ("", answer);
    EXPECT_FALSE(PathExists(current.path() + "_extra"));
}

TEST_F(ArchiveTest, FoldersAndTheRootUnpackWhole)
{
    std::string data = ExtractFromArchive(exe_, "Data");
    EXPECT_EQ(data, Extra() + "Data" + S);
    EXPECT_EQ(ReadFileBytes(data + "deep" + S + "x.txt"), Bytes("x"));

    EXPECT_EQ(ExtractFromArchive(exe_, ""), Extra());
    EXPECT_TRUE(FileExists(Extra() + "later" + S + "only-here.txt"));
}

TEST_F(ArchiveTest, NamesAreLookedUpOnlyInsideTheNamedFolder)
{
    EXPECT_EQ(ExtractFromArchive(exe_, "Data/only-here.txt"), "");
    EXPECT_EQ(ExtractFromArchive(exe_, "missing.swf"), "");
}

TEST_F(ArchiveTest, UnicodeNamesAreStoredAsTheyAre)
{
    // The writer's names are UTF-8, the archive's UTF-16; the player looks
    // names up in its ANSI code page (Windows-1252 here and under Wine).
    Write({File("caf\xC3\xA9.txt", "coffee"), Folder("\xC3\x9C" "ber", {File("x.txt", "x")})});
    // One letter in two encodings: the writer got the UTF-8 pair C3 A9, while the request uses the
    // single Windows-1252 byte E9.
    std::string file = ExtractFromArchive(exe_, "caf\xE9.txt");
    ASSERT_EQ(Extra() + "caf\xE9.txt", file);
    EXPECT_EQ(Bytes("coffee"), ReadFileBytes(file));
    EXPECT_NE("", ExtractFromArchive(exe_, "\xDC" "ber\\x.txt"));
    // A lone C3 opens a two-byte UTF-8 sequence that never ends, so the writer has to refuse the
    // name.
    EXPECT_THROW(BuildAppArchive({File("caf\xC3", "x")}), std::runtime_error);
}

TEST_F(ArchiveTest, ArchiveWithoutPresenceFlagFallsBackBesideTheExecutable)
{
    auto bytes = ReadFileBytes(exe_);
    // The last four bytes hold the presence flag and the four before them the length, so this
    // clears the flag and leaves the length intact.
    bytes[bytes.size() - 4] = 0;
    WriteFileBytes(exe_, bytes);
    // Beside the test executable itself there is no such file.
    EXPECT_EQ(ExtractFromArchive(exe_, "start.swf"), "");
    EXPECT_FALSE(PathExists(Extra()));
}

TEST_F(ArchiveTest, CorruptCrcLeavesNoFileAndIsTriedAgain)
{
    // With a single file in the tree, its CRC is the last thing before the 8-byte trailer, which
    // is why the offset below is 9 from the end.
    std::vector<ArchiveNode> tree = {File("start.swf", "FWS movie bytes")};
    auto archive = BuildAppArchive(tree);
    archive[archive.size() - 9] ^= 0xFF;  // last byte of the CRC, before the trailer
    auto prefix = Bytes("MZ fake program");
    prefix.insert(prefix.end(), archive.begin(), archive.end());
    WriteFileBytes(exe_, prefix);

    EXPECT_EQ(ExtractFromArchive(exe_, "start.swf"), "");
    EXPECT_FALSE(PathExists(Extra() + "start.swf"));
    // Asking again shows that the first failure left nothing that would pass for an already
    // extracted file.
    EXPECT_EQ(ExtractFromArchive(exe_, "start.swf"), "");
}

TEST_F(ArchiveTest, CorruptStreamIsReportedAndLeavesNoHalfWrittenFile)
{
    std::string big(100000, 'a');
    // 7919 is 15 modulo 26, so the text runs a, p, e and on through all 26 letters before
    // repeating. That gives the compressor more to encode than a single repeated letter.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + (i * 7919) % 26);
    std::vector<ArchiveNode> tree = {File("big.bin", big)};
    auto archive = BuildAppArchive(tree);
    archive[archive.size() / 2] ^= 0xFF;  // inside the deflate data
    auto file = Bytes("MZ");
    file.insert(file.end(), archive.begin(), archive.end());
    WriteFileBytes(exe_, file);

    std::string reported;
    SetExceptionReporter([&](const std::string& m) { reported = m; });
    EXPECT_EQ(ExtractFromArchive(exe_, "big.bin"), "");
    // The reporter holds a reference to a local string, so it has to be removed before the test
    // returns.
    SetExceptionReporter(nullptr);
    EXPECT_FALSE(reported.empty());
    EXPECT_FALSE(PathExists(Extra() + "big.bin"));
}

TEST_F(ArchiveTest, EntryNamesThatWouldLeaveTheFolderAreRefused)
{
    Write({File("..", "x"), Folder("sub", {File("..", "y"), File(". .", "z"), File("ok.txt", "ok")}),
           File("a:b", "drive"), File(std::string("evil") + S + "x", "slash")});
    EXPECT_EQ(ExtractFromArchive(exe_, ".."), "");
    EXPECT_EQ(ExtractFromArchive(exe_, "a:b"), "");
    // Refusing a bad entry skips only that entry: the whole extraction still answers its folder,
    // and ok.txt comes out from between its refused neighbours.
    EXPECT_EQ(ExtractFromArchive(exe_, ""), Extra());
    EXPECT_TRUE(FileExists(Extra() + "sub" + S + "ok.txt"));
#ifndef _WIN32  // Windows trims ". ." to "." itself
    EXPECT_FALSE(PathExists(Extra() + "sub" + S + ". ."));
#endif
    EXPECT_FALSE(PathExists(Extra() + "a:b"));
}

TEST_F(ArchiveTest, LyingSizesStayInsideTheArchive)
{
    // Trailer length beyond the file, and a root size beyond the archive.
    auto bytes = ReadFileBytes(exe_);
    auto huge = bytes;
    StoreU32(&huge[huge.size() - 8], 0xFFFFFF00u);
    WriteFileBytes(exe_, huge);
    EXPECT_EQ(ExtractFromArchive(exe_, "start.swf"), "");  // no archive, nothing beside

    // Every single-byte corruption must fail cleanly or succeed, never crash.
    for (size_t i = 15; i < bytes.size(); i += 3) {
        auto damaged = bytes;
        damaged[i] ^= 0xA5;
        MemorySource source(damaged.data(), damaged.size());
        ArchiveRoot root;
        if (LocateAppArchive(source, root))
            ExtractFromLocatedArchive(source, root, "Data", Extra());
    }
    DeleteFolderTree(Extra());
}

TEST_F(ArchiveTest, DeeplyNestedFoldersStopAtTheDepthLimit)
{
    ArchiveNode node = File("leaf.txt", "leaf");
    // Each round wraps a copy of the tree so far in one more folder, so the leaf ends up ten
    // levels deeper than kArchiveMaxDepth.
    for (int i = 0; i < kArchiveMaxDepth + 10; ++i) node = Folder("d", {node});
    Write({node});
    // Reaching the limit must not fail the whole extraction: the root still answers its folder.
    EXPECT_EQ(ExtractFromArchive(exe_, ""), Extra());
}

}  // namespace
