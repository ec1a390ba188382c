// What scripts see of a file that another handle holds open without
// sharing: the time and size reads fail in their own ways.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "player/classes/class_registration.h"
#include "tools/zscript/script_runner.h"

namespace {

// A fresh script session and a private folder holding one five-byte file serve each test. The
// process id in the folder name keeps test programs running side by side apart. CreateDirectoryA
// fails on an existing folder, so one left behind under the same id stops the setup.
class FolderClassTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The runner receives a pointer to this list, so it is static and stays valid after SetUp
        // returns.
        static const ClassRegistrarList registrars = player_class_registrars();
        runner_set_registrars(&registrars);
        session_ = session_open([](void*, const char*) {}, nullptr);
        ASSERT_NE(session_.interp, nullptr);
        char temp[MAX_PATH];
        ASSERT_NE(GetTempPathA(MAX_PATH, temp), 0u);
        folder_ = std::string(temp) + "qv_folder_class_test_" + std::to_string(GetCurrentProcessId());
        ASSERT_TRUE(CreateDirectoryA(folder_.c_str(), nullptr));
        file_ = folder_ + "\\held.txt";
        // This handle is exclusive too, so it has to be closed before the test opens the file
        // again.
        HANDLE file = CreateFileA(file_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(file, "12345", 5, &written, nullptr);
        CloseHandle(file);
    }

    void TearDown() override
    {
        session_close(&session_);
        DeleteFileA(file_.c_str());
        RemoveDirectoryA(folder_.c_str());
    }

    std::string Eval(const std::string& source)
    {
        std::string text, diagnostics;
        EXPECT_EQ(session_eval(&session_, source.c_str(), &text, &diagnostics), RUN_OK) << diagnostics;
        return text;
    }

    // The file's path as a script string literal.
    std::string FileLiteral() const
    {
        std::string literal = "\"";
        // A backslash starts an escape in a script string, so each is doubled: C:\t becomes C:\\t.
        for (char c : file_) literal += c == '\\' ? std::string("\\\\") : std::string(1, c);
        return literal + "\"";
    }

    ScriptSession session_{};
    std::string folder_, file_;
};

TEST_F(FolderClassTest, FileHeldOpenWithoutSharing)
{
    const std::string reads = "var f = new File(" + FileLiteral() +
                              "); [f.type, isNaN(f.dateCreated), typeof f.dateLastModified, f.dateLastAccessed, "
                              "f.size].join(',')";
    // Share mode 0 refuses other opens for reading, writing or deleting until this handle closes.
    HANDLE held = CreateFileA(file_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Eval(reads), "0,true,boolean,false,0");
    CloseHandle(held);
    // The cut leaves out the access time, so four values come back, the size of 5 last.
    EXPECT_EQ(Eval(reads.substr(0, reads.find(" f.dateLastAccessed"))+ " f.size].join(',')"), "0,false,number,5");
}

}  // namespace
