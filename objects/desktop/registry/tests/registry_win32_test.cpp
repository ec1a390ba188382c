// RegKey and Ini against the system: Ini files in a temporary folder of the
// test's own, and the message buffer that registry failures fill.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "objects/desktop/registry/tests/registry_script.h"

namespace {

// A temporary folder, removed with the files in it when the test ends.
class TempFolder {
public:
    TempFolder()
    {
        char base[MAX_PATH];
        GetTempPathA(MAX_PATH, base);
        path_ = std::string(base) + "qv-ini-" + std::to_string(GetCurrentProcessId()) + "-" +
                std::to_string(GetTickCount());
        CreateDirectoryA(path_.c_str(), nullptr);
    }
    ~TempFolder()
    {
        WIN32_FIND_DATAA entry;
        HANDLE search = FindFirstFileA((path_ + "\\*").c_str(), &entry);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                    DeleteFileA((path_ + "\\" + entry.cFileName).c_str());
            } while (FindNextFileA(search, &entry));
            FindClose(search);
        }
        RemoveDirectoryA(path_.c_str());
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

class IniClass : public ::testing::Test {
protected:
    void SetUp() override
    {
        file = folder.path() + "\\test.ini";
        std::string escaped;
        for (char c : file) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
        prelude = "var ini = new Ini('" + escaped + "'); ";
        // The profile functions keep files in a cache; this flushes it.
        WritePrivateProfileStringA(nullptr, nullptr, nullptr, file.c_str());
    }
    std::string run(const std::string& source) { return script.run(prelude + source); }
    std::string file_text()
    {
        WritePrivateProfileStringA(nullptr, nullptr, nullptr, file.c_str());
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    TempFolder folder;
    std::string file, prelude;
    RegistryScript script;
};

// The lines reach the file as written: a=1 NUL b=2 NUL NUL.
TEST_F(IniClass, SectionBlockReachesTheFile)
{
    EXPECT_EQ(run("ini.writeSection('s', ['a=1', 'b=2']); ini.getSection('s').join('|')"), "a=1|b=2");
    EXPECT_EQ(file_text(), "[s]\r\na=1\r\nb=2\r\n");
}

// Texts around and past the first buffer's size come back whole.
TEST_F(IniClass, BuffersGrowPastTheirFirstSize)
{
    for (int length : {1021, 1022, 1023, 1024, 3000}) {
        std::string source = "var s = ''; for (var i = 0; i < " + std::to_string(length) +
                             "; i++) s += String.fromCharCode(97 + i % 26); "
                             "ini.writeString('long', 'k', s); ini.getString('long', 'k') == s";
        EXPECT_EQ(run(source), "true") << length;
    }
    EXPECT_EQ(run("for (var i = 0; i < 200; i++) ini.writeString('section' + i, 'k', 'v'); "
                  "var names = ini.getSectionNames(); names.length + ':' + names[names.length - 1]"),
              "201:section199");
    EXPECT_EQ(run("var lines = []; for (var i = 0; i < 200; i++) lines[i] = 'k' + i + '=v'; "
                  "ini.writeSection('big', lines); var got = ini.getSection('big'); got.length + ':' + got[199]"),
              "200:k199=v");
}

TEST(RegKeyFailures, LeaveTheSystemTextInTheMessageBuffer)
{
    RegistryScript script;
    EXPECT_EQ(script.run("RegKey('HKCU\\\\Software\\\\qv-registry-missing-key') == null"), "true");
    EXPECT_NE(std::string(script.vm->message), "");
    RegistryScript relative;
    EXPECT_EQ(relative.run("RegKey.open('Software') == null"), "true");
    EXPECT_EQ(std::string(relative.vm->message), "");
}

}  // namespace
