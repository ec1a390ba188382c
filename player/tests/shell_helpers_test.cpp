/*
 * Tests the trace log, the path splitting helpers, the argument tokenizer and the temporary folder
 * and file helpers against real files. The trace log and the work folder path are process-wide
 * state, so tests set them up themselves and do not rely on what ran before. Files go into scratch
 * folders that delete themselves, apart from the unique temporary files, which their test removes
 * by name.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "player_paths.h"
#include "test_support.h"
#include "trace_log.h"

namespace {

TEST(TraceLog, LinesEndWithExactlyCrLfAndNothingIsWrittenWithoutALog)
{
    // An earlier test in the same process may have left a log open, and the next check needs none.
    CloseTraceFile();
    EXPECT_FALSE(TraceTextA("dropped"));

    ScratchFolder folder;
    std::string first = folder.path() + "trace1.txt", second = folder.path() + "trace2.txt";
    ASSERT_TRUE(OpenTraceFile(first));
    EXPECT_TRUE(WriteTraceLine({"5", "true", "undefined"}));
    EXPECT_TRUE(TraceTextW(u"wide"));
    // Flushed per line: the file has everything before the log is closed.
    EXPECT_EQ(ReadFileBytes(first), Bytes("5trueundefined\r\nwide\r\n"));

    // Opening a second log ends the first one, whose contents must stay as they were.
    ASSERT_TRUE(OpenTraceFile(second));
    TraceTextA("second");
    CloseTraceFile();
    EXPECT_EQ(ReadFileBytes(first), Bytes("5trueundefined\r\nwide\r\n"));
    EXPECT_EQ(ReadFileBytes(second), Bytes("second\r\n"));

    // A stream handed over in text mode still gets single CR LF line ends.
    std::string third = folder.path() + "trace3.txt";
    // The log takes over the stream, so closing the log also closes the file. On Windows a text
    // mode stream turns LF into CR LF, which would give CR CR LF here if the log did not deal with
    // the mode.
    SetTraceFile(std::fopen(third.c_str(), "w"));
    TraceTextA("text mode");
    CloseTraceFile();
    EXPECT_EQ(ReadFileBytes(third), Bytes("text mode\r\n"));

    EXPECT_FALSE(OpenTraceFile(folder.path() + "no/such/folder/trace.txt"));
    EXPECT_FALSE(IsTraceOpen());
}

TEST(Paths, SplittingLikeTheRunTime)
{
    // The extension starts at the last dot, so "name.tar.gz" has the title "name.tar" and the
    // extension ".gz". Both slash directions end a folder, and a bare drive such as "C:" counts as
    // a folder without a file name.
    struct Case {
        const char* path;
        const char *folder, *file, *without, *title, *ext;
    } cases[] = {
        {"C:\\dir\\sub\\name.tar.gz", "C:\\dir\\sub\\", "name.tar.gz", "C:\\dir\\sub\\name.tar", "name.tar", ".gz"},
        {"dir/name", "dir/", "name", "dir/name", "name", ""},
        {"name.swf", "", "name.swf", "name", "name", ".swf"},
        {"C:", "C:", "", "C:", "", ""},
        {"\\\\server\\share\\f.txt", "\\\\server\\share\\", "f.txt", "\\\\server\\share\\f", "f", ".txt"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetPathFolder(c.path), c.folder) << c.path;
        EXPECT_EQ(GetPathFileName(c.path), c.file) << c.path;
        EXPECT_EQ(GetPathWithoutExtension(c.path), c.without) << c.path;
        EXPECT_EQ(GetPathTitle(c.path), c.title) << c.path;
        EXPECT_EQ(GetPathExtension(c.path), c.ext) << c.path;
    }
    // A trailing forward slash is replaced, not followed by a second separator.
    EXPECT_EQ(EnsureTrailingBackslash("C:\\tmp/"), "C:\\tmp\\");
    EXPECT_EQ(EnsureTrailingBackslash("C:\\tmp"), "C:\\tmp\\");
    EXPECT_EQ(EnsureTrailingBackslash("C:\\tmp\\"), "C:\\tmp\\");
}

// Collects tokens by calling NextArgToken until it answers false, restarting behind the end of
// each token.
std::vector<std::string> Tokens(const char* text)
{
    std::vector<std::string> out;
    const char *start, *end;
    while (NextArgToken(text, &start, &end)) {
        out.emplace_back(start, end);
        // Steps over the closing quote or space that ended the token. At the NUL it stays put,
        // since one step more would read past the text. For "  'a b' c" the first token ends at
        // the second quote, the next search starts at " c", and the one after that finds nothing.
        text = *end ? end + 1 : end;
    }
    return out;
}

TEST(Paths, NextArgToken)
{
    EXPECT_EQ(Tokens("  'a b' c"), (std::vector<std::string>{"a b", "c"}));
    // A tab does not separate arguments; it stays part of the token.
    EXPECT_EQ(Tokens("a\tb c"), (std::vector<std::string>{"a\tb", "c"}));
    EXPECT_EQ(Tokens("\"unclosed quote"), (std::vector<std::string>{"unclosed quote"}));
    EXPECT_TRUE(Tokens("   ").empty());
}

#ifndef _WIN32
// Restores an environment variable when the test ends.
class SavedVariable {
public:
    explicit SavedVariable(const char* name) : name_(name)
    {
        // An unset variable is remembered apart from an empty one, so the destructor can unset it
        // again. The value is copied because a later setenv may invalidate the pointer from
        // getenv.
        const char* value = std::getenv(name);
        had_ = value != nullptr;
        if (had_) value_ = value;
    }
    ~SavedVariable()
    {
        if (had_) setenv(name_, value_.c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    std::string value_;
};

TEST(WorkFolder, MadeUnderTmpAndDeletedWithEverythingBelow)
{
    SavedVariable saved_tmp("TMP"), saved_temp("TEMP");
    // Made while TMP still has its old value, so it lies in the normal temporary directory. It is
    // also destroyed before the variables are restored.
    ScratchFolder base;
    setenv("TMP", (base.path()).c_str(), 1);
    CreateTempFolder();
    std::string work = GetTempFolderPath();
    ASSERT_EQ(work.substr(0, base.path().size()), base.path());
    // The folder name is a GUID in braces, 32 digits, 4 hyphens and 2 braces making 38 characters,
    // and the path ends with a separator.
    EXPECT_EQ(work.size(), base.path().size() + 38 + 1);
    EXPECT_EQ(work[base.path().size()], '{');
    ASSERT_TRUE(IsDirectory(work));

    // A link inside the work folder to a folder outside it: removing the
    // work folder removes the link, never what it points to.
    std::string outside = base.path() + "outside" + kPathSeparator;
    MakeDirectory(outside);
    WriteFileBytes(outside + "keep.txt", Bytes("keep"));
    MakeDirectory(work + "sub");
    WriteFileBytes(work + "sub" + kPathSeparator + "f.txt", Bytes("x"));
    ASSERT_EQ(symlink(outside.c_str(), (work + "link").c_str()), 0);

    std::string bare = work.substr(0, work.size() - 1);  // without the separator: same tree
    SetTempFolderPath(bare);
    RemoveTempFolder();
    EXPECT_FALSE(PathExists(work));
    EXPECT_TRUE(FileExists(outside + "keep.txt"));

    // An unusable TMP must not end the search: the 300-character value is passed over and TEMP is
    // taken.
    std::string long_tmp(300, 'x');
    setenv("TMP", long_tmp.c_str(), 1);
    setenv("TEMP", base.path().c_str(), 1);
    std::string folder;
    ASSERT_TRUE(GetTempDirectory(folder));
    EXPECT_EQ(folder, base.path());
}
#endif

TEST(TempFiles, UniqueNamesAreCreatedExclusively)
{
    // The same pattern is used twice, so the names can differ only through the parts the helper
    // fills in.
    std::string a, b;
    ASSERT_TRUE(MakeUniqueTempName(a, "%s%04X%d.tmp"));
    ASSERT_TRUE(MakeUniqueTempName(b, "%s%04X%d.tmp"));
    EXPECT_NE(a, b);
    EXPECT_TRUE(FileExists(a));  // made by us, so no other caller can take it
    char buffer[260];
    ASSERT_TRUE(MakeTempFileName(buffer, "%s%04X%d.cab"));
    EXPECT_EQ(GetPathExtension(buffer), ".cab");
    RemoveFile(a);
    RemoveFile(b);
    RemoveFile(buffer);

    std::FILE* f = OpenTempFile();
    ASSERT_TRUE(f);
    std::fputs("scratch", f);
    std::fclose(f);
}

}  // namespace
