/*
 * Exercises whole-file encryption on real files in a scratch folder, and the project password that
 * can key it. Encrypt in the base fixture writes "plain" and leaves "container" behind, and many
 * tests go on from those two files. The format is checked against blocks made directly with the
 * cipher, so an error shared by both directions would still show.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "crypto/blowfish.h"
#include "crypto/key_derivation.h"
#include "objects/desktop/encryption/encrypted_file.h"
#include "project_password.h"
#include "player/tests/test_support.h"

namespace {

std::vector<uint8_t> Pattern(size_t length)
{
    std::vector<uint8_t> bytes(length);
    // As 31 is odd, the low byte takes all 256 values before it repeats: 7, 38, 69 and so on. A
    // shifted or swapped block therefore shows up in comparisons.
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(i * 31 + 7);
    return bytes;
}

uint64_t LengthField(const std::vector<uint8_t>& container)
{
    uint64_t n = 0;
    // Goes from the last byte down, so the highest one is shifted in first: 4097 is stored as 01
    // 10 and then zeros. The container must hold at least 8 bytes or the index wraps.
    for (int i = 7; i >= 0; --i) n = n << 8 | container[container.size() - 8 + static_cast<size_t>(i)];
    return n;
}

class EncryptedFileTest : public ::testing::Test {
protected:
    std::string Path(const char* name) const { return scratch.path() + name; }

    // The container of bytes under password.
    std::vector<uint8_t> Encrypt(const std::vector<uint8_t>& bytes, const char* password)
    {
        // EXPECT rather than ASSERT, because the fatal form cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(WriteFileBytes(Path("plain"), bytes));
        EXPECT_TRUE(EncryptFileWithPassword(password, Path("plain"), Path("container")));
        return ReadFileBytes(Path("container"));
    }

    ScratchFolder scratch;
};

TEST_F(EncryptedFileTest, ContainerIsEncipheredBlocksThenThePlainLength)
{
    // Built here from the primitives: Blowfish-ECB over the zero-padded
    // bytes with the password's derived key.
    const std::vector<uint8_t> plain = Bytes("hello");
    uint8_t key_bytes[56];
    DeriveBlowfishKey("secret", key_bytes);
    BlowfishKey key;
    BlowfishSetKey(&key, key_bytes, sizeof key_bytes);
    uint8_t block[8];
    // Five bytes go in and a whole block comes out, which is why block has room for 8.
    BlowfishEncryptBuffer(&key, plain.data(), plain.size(), block);

    std::vector<uint8_t> container = Encrypt(plain, "secret");
    // Fatal, because the comparisons below read all 16 bytes.
    ASSERT_EQ(16u, container.size());
    EXPECT_EQ(0, std::memcmp(block, container.data(), 8));
    const uint8_t length[8] = {5, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(length, container.data() + 8, 8));
}

TEST_F(EncryptedFileTest, SizesFollowThePaddedLength)
{
    // The plain size rounded up to 8, plus 8 for the length: 9 becomes 16 + 8 = 24, and 4097
    // becomes 4104 + 8 = 4112. 4095 and 4096 give equal sizes and differ only in the length field.
    const struct {
        size_t plain, container;
    } cases[] = {{0, 8}, {1, 16}, {8, 16}, {9, 24}, {4095, 4104}, {4096, 4104}, {4097, 4112}};
    for (const auto& c : cases) {
        std::vector<uint8_t> container = Encrypt(Pattern(c.plain), "pw");
        ASSERT_EQ(c.container, container.size()) << c.plain;
        EXPECT_EQ(c.plain, LengthField(container)) << c.plain;
    }
}

TEST_F(EncryptedFileTest, DecryptingGivesTheBytesBack)
{
    // Sizes on both sides of the 8-byte block and the 4096-byte chunk. At 4096 the second chunk
    // read while decrypting holds nothing but the length field; 20000 needs five chunks.
    for (size_t length : {0u, 1u, 5u, 7u, 8u, 13u, 4095u, 4096u, 4097u, 8195u, 20000u}) {
        std::vector<uint8_t> plain = Pattern(length);
        Encrypt(plain, "pass word");
        ASSERT_TRUE(DecryptFileWithPassword("pass word", Path("container"), Path("back"))) << length;
        EXPECT_EQ(plain, ReadFileBytes(Path("back"))) << length;
    }
}

TEST_F(EncryptedFileTest, WrongPasswordGivesOtherBytesOfTheStoredLength)
{
    std::vector<uint8_t> plain = Pattern(100);
    Encrypt(plain, "right");
    // Succeeds because nothing in the container depends on the right password being given. The
    // length is stored unenciphered, hence the 100 bytes below.
    ASSERT_TRUE(DecryptFileWithPassword("wrong", Path("container"), Path("back")));
    std::vector<uint8_t> back = ReadFileBytes(Path("back"));
    EXPECT_EQ(100u, back.size());
    EXPECT_NE(plain, back);
}

TEST_F(EncryptedFileTest, ContainerShorterThanItsLengthFieldIsRejected)
{
    // The destination is opened before the length is checked, so what the failure leaves is an
    // empty file, not a missing one.
    for (size_t length = 0; length < 8; ++length) {
        ASSERT_TRUE(WriteFileBytes(Path("short"), Pattern(length)));
        EXPECT_FALSE(DecryptFileWithPassword("pw", Path("short"), Path("back"))) << length;
        EXPECT_TRUE(ReadFileBytes(Path("back")).empty()) << length;
    }
}

TEST_F(EncryptedFileTest, FilesThatCannotBeOpenedFailWithoutOutput)
{
    // The source is opened first, so its failure comes before the destination could be created.
    EXPECT_FALSE(EncryptFileWithPassword("pw", Path("missing"), Path("out")));
    EXPECT_FALSE(FileExists(Path("out")));
    EXPECT_FALSE(DecryptFileWithPassword("pw", Path("missing"), Path("out")));
    EXPECT_FALSE(FileExists(Path("out")));

    ASSERT_TRUE(WriteFileBytes(Path("plain"), Bytes("data")));
    // Here the source opens and it is the destination that fails, as its folder does not exist.
    EXPECT_FALSE(EncryptFileWithPassword("pw", Path("plain"), Path("no-folder") + kPathSeparator + "out"));
    EXPECT_FALSE(EncryptFileWithPassword("pw", scratch.path(), Path("out")));  // a folder is no source
    EXPECT_FALSE(FileExists(Path("out")));
}

TEST_F(EncryptedFileTest, SourceIsNeverItsOwnDestination)
{
    // Writes to an open source are denied, so the file cannot be truncated
    // under the operation.
    std::vector<uint8_t> plain = Pattern(50);
    ASSERT_TRUE(WriteFileBytes(Path("plain"), plain));
    EXPECT_FALSE(EncryptFileWithPassword("pw", Path("plain"), Path("plain")));
    EXPECT_EQ(plain, ReadFileBytes(Path("plain")));
    // The refusal comes at opening, so it does not matter that the file is no container.
    EXPECT_FALSE(DecryptFileWithPassword("pw", Path("plain"), Path("plain")));
    EXPECT_EQ(plain, ReadFileBytes(Path("plain")));
}

TEST_F(EncryptedFileTest, DestinationIsReplaced)
{
    // Longer than the new container: had the old content not been truncated, the size would stay
    // 9000 instead of 8 + 8.
    ASSERT_TRUE(WriteFileBytes(Path("container"), Pattern(9000)));
    EXPECT_EQ(16u, Encrypt(Bytes("short"), "pw").size());
}

TEST(ProjectPassword, BlockCarriesThePasswordEnciphered)
{
    uint8_t block[kProjectPasswordSize];
    EncodeProjectPassword("", block);
    EXPECT_EQ(std::vector<uint8_t>(kProjectPasswordSize, 0), std::vector<uint8_t>(block, block + sizeof block));
    EXPECT_EQ("", DecodeProjectPassword(block));

    EncodeProjectPassword("Geheim 42", block);
    EXPECT_EQ(nullptr, std::memchr(block, 'G', 16)) << "not stored in the clear";
    EXPECT_EQ("Geheim 42", DecodeProjectPassword(block));

    // Longer than the block can carry; encoding keeps the first kProjectPasswordMaxLength
    // characters and drops the rest.
    std::string longest(300, 'x');
    EncodeProjectPassword(longest.c_str(), block);
    EXPECT_EQ(longest.substr(0, kProjectPasswordMaxLength), DecodeProjectPassword(block));
}

class ProjectPasswordFileTest : public EncryptedFileTest {
protected:
    // The movie list outlives a single test, so it is freed here to keep a password set by one
    // test from reaching the next.
    ~ProjectPasswordFileTest() override { FreeMovieList(ProjectMovieList()); }
};

TEST_F(ProjectPasswordFileTest, EmptyPasswordWritesNothing)
{
    // Drops any project loaded earlier, so that ProjectPassword has nothing to return.
    FreeMovieList(ProjectMovieList());
    ASSERT_TRUE(WriteFileBytes(Path("plain"), Bytes("data")));
    EXPECT_FALSE(EncryptFileWithProjectPassword(Path("plain"), Path("out")));
    EXPECT_FALSE(DecryptFileWithProjectPassword(Path("plain"), Path("out")));
    EXPECT_FALSE(FileExists(Path("out")));
}

TEST_F(ProjectPasswordFileTest, ProjectPasswordKeysTheContainer)
{
    // Written straight into the project's block, in the enciphered form ProjectPassword decodes.
    EncodeProjectPassword("project pw", ProjectMovieList().projectPassword);
    EXPECT_EQ("project pw", ProjectPassword());
    std::vector<uint8_t> plain = Pattern(77);
    // The format has no random part, so equal bytes and passwords give equal containers and can be
    // compared whole. The call also leaves "plain" in place for the next step.
    std::vector<uint8_t> expected = Encrypt(plain, "project pw");
    ASSERT_TRUE(EncryptFileWithProjectPassword(Path("plain"), Path("project")));
    EXPECT_EQ(expected, ReadFileBytes(Path("project")));
    ASSERT_TRUE(DecryptFileWithProjectPassword(Path("project"), Path("back")));
    EXPECT_EQ(plain, ReadFileBytes(Path("back")));
}

}  // namespace
