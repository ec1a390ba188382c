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

TEST_F(IniClass, StringsAndIntegers)
{
    EXPECT_EQ(run("ini.writeString('main', 'name', 'value'); ini.getString('main', 'name')"), "value");
    EXPECT_EQ(run("ini.getString('main', 'missing') + '|' + ini.getString('other', 'name')"),
              "key not found|key not found");
    EXPECT_EQ(run("ini.writeString('main', 'n', '42'); ini.getInt('main', 'n') + ini.getInt('main', 'missing')"),
              "42");
    EXPECT_EQ(run("ini.writeString('main', 'n', '-7'); ini.getInt('main', 'n')"), "-7");
    EXPECT_EQ(run("ini.deleteKey('main', 'name'); ini.getString('main', 'name')"), "key not found");
    // Values longer than the first buffer come back whole.
    EXPECT_EQ(run("var s = ''; for (var i = 0; i < 3000; i++) s += String.fromCharCode(97 + i % 26); "
                  "ini.writeString('long', 'k', s); ini.getString('long', 'k') == s"),
              "true");
    EXPECT_EQ(run("var s = ''; for (var i = 0; i < 1023; i++) s += 'x'; "
                  "ini.writeString('long', 'k', s); ini.getString('long', 'k').length"),
              "1023");
}

TEST_F(IniClass, Sections)
{
    EXPECT_EQ(run("ini.writeSection('s', ['a=1', 'b=2']); ini.getSection('s').join('|')"), "a=1|b=2");
    EXPECT_EQ(file_text(), "[s]\r\na=1\r\nb=2\r\n");
    EXPECT_EQ(run("ini.writeSection('s', ['c=3']); ini.getSection('s').join('|')"), "c=3");
    EXPECT_EQ(run("ini.writeString('t', 'k', 'v'); ini.getSectionNames().join('|')"), "s|t");
    EXPECT_EQ(run("ini.deleteSection('s', 'extra'); ini.getSectionNames().join('|')"), "s|t");
    EXPECT_EQ(run("ini.deleteSection('s'); ini.getSectionNames().join('|')"), "t");
    EXPECT_EQ(run("ini.getSection('s').length"), "0");
    // Sections and name lists longer than the first buffer come back whole.
    EXPECT_EQ(run("var lines = []; for (var i = 0; i < 300; i++) lines[i] = 'key' + i + '=value' + i; "
                  "ini.writeSection('big', lines); var got = ini.getSection('big'); "
                  "got.length + ':' + got[299]"),
              "300:key299=value299");
    EXPECT_EQ(run("for (var i = 0; i < 200; i++) ini.writeString('section' + i, 'k', 'v'); "
                  "var names = ini.getSectionNames(); names.length + ':' + names[names.length - 1]"),
              "202:section199");
}

TEST_F(IniClass, MissingFileAndWrongArguments)
{
    EXPECT_EQ(run("ini.getSectionNames().length + ':' + ini.getSection('s').length + ':' + ini.getInt('s', 'k')"),
              "0:0:0");
    EXPECT_EQ(run("typeof ini.getInt('s') + ' ' + typeof ini.getString('s', 5) + ' ' + typeof ini.getSection()"),
              "undefined undefined undefined");
    EXPECT_EQ(run("ini.writeString('s', 'k', 5); ini.writeSection('s', 'a=1'); ini.getSectionNames().length"), "0");
    EXPECT_EQ(run("ini + ' ' + (new Ini(5) == null) + ' ' + (new Ini() == null) + ' ' + typeof Ini.getInt('s', 'k')"),
              "[object INI] true true undefined");
    EXPECT_EQ(file_text(), "");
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
