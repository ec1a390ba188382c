// The Encryption class's file members, run from scripts on files in a
// scratch folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/tests/scratch_script_fixture.h"
#include "player/tests/test_support.h"

namespace {

// Scripts build paths as dir plus a name, and the C++ side reaches the same files through Path.
class EncryptionFilesScript : public ScratchScriptFixture {};

TEST_F(EncryptionFilesScript, EncFileAndDecFileRoundTrip)
{
    std::vector<uint8_t> plain;
    // 5001 is more than one 4096-byte chunk and no multiple of 8, so the run covers a second,
    // padded chunk.
    for (int i = 0; i < 5001; ++i) plain.push_back(static_cast<uint8_t>(i * 7));
    ASSERT_TRUE(WriteFileBytes(Path("plain.bin"), plain));
    std::vector<std::string> lines = Run(
        "trace(Encryption.encFile('pw', dir + 'plain.bin', dir + 'sealed.bin'));"
        "trace(Encryption.decFile('pw', dir + 'sealed.bin', dir + 'back.bin'));"
        "trace(Encryption.md5File(dir + 'back.bin') == Encryption.md5File(dir + 'plain.bin'));"
        "trace(Encryption.md5File(dir + 'sealed.bin') != Encryption.md5File(dir + 'plain.bin'));");
    EXPECT_EQ((std::vector<std::string>{"true", "true", "true", "true"}), lines);
    // 5001 bytes are padded by 7 to 5008, and the length field adds 8.
    EXPECT_EQ(5008u + 8, ReadFileBytes(Path("sealed.bin")).size());
    EXPECT_EQ(plain, ReadFileBytes(Path("back.bin")));
}

TEST_F(EncryptionFilesScript, Md5FileDigestsTheBytes)
{
    ASSERT_TRUE(WriteFileBytes(Path("abc.txt"), Bytes("abc")));
    // An empty file is still a readable one: it has a digest of its own, unlike the missing file
    // and the folder, which give null.
    ASSERT_TRUE(WriteFileBytes(Path("empty.txt"), {}));
    std::vector<std::string> lines = Run(
        "trace(Encryption.md5File(dir + 'abc.txt'));"
        "trace(Encryption.md5File(dir + 'empty.txt'));"
        "trace(Encryption.md5File(dir + 'missing.txt'));"
        "trace(Encryption.md5File(dir));");
    EXPECT_EQ((std::vector<std::string>{"900150983cd24fb0d6963f7d28e17f72", "d41d8cd98f00b204e9800998ecf8427e",
                                        "null", "null"}),
              lines);
}

TEST_F(EncryptionFilesScript, FailuresAnswerFalseAndWriteNothing)
{
    // Seven bytes, one less than the length field needs.
    ASSERT_TRUE(WriteFileBytes(Path("short.bin"), Bytes("1234567")));
    ASSERT_TRUE(WriteFileBytes(Path("plain.bin"), Bytes("keep me")));
    std::vector<std::string> lines = Run(
        "trace(Encryption.encFile('pw', dir + 'missing.bin', dir + 'out1.bin'));"
        "trace(Encryption.decFile('pw', dir + 'missing.bin', dir + 'out2.bin'));"
        "trace(Encryption.decFile('pw', dir + 'short.bin', dir + 'out3.bin'));"
        "trace(Encryption.encFile('pw', dir + 'plain.bin', dir + 'plain.bin'));");
    // One line per trace call, in script order: two missing sources, the short container, and a
    // file used as its own destination.
    EXPECT_EQ((std::vector<std::string>{"false", "false", "false", "false"}), lines);
    // The check leaves out out3.bin: the short container opens normally, so its destination is
    // created before the length is found wanting.
    EXPECT_FALSE(FileExists(Path("out1.bin")));
    EXPECT_FALSE(FileExists(Path("out2.bin")));
    // The refused open came before truncation, so the content is intact.
    EXPECT_EQ(Bytes("keep me"), ReadFileBytes(Path("plain.bin")));
}

}  // namespace
