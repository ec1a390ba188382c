// Provisioning under Wine: the stand-in control carried inside an installer
// package in the program's archive, taken out once and deleted at exit; the
// installer run when it cannot be; import patching and the print hook.
#include <gtest/gtest.h>

#include <windows.h>
#include <commdlg.h>

#include "archive_writer.h"
#include "cabinet_writer_win32.h"
#include "dll_instance.h"
#include "flash_control.h"
#include "flash_provisioning.h"
#include "flashctl_test_support.h"
#include "import_patch.h"
#include "main_frame.h"
#include "nsis_package_writer.h"
#include "packed_record.h"
#include "project_resources.h"
#include "test_support.h"

namespace {

// Cuts each wide unit to one char, so the paths passed through it must be ASCII.
std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

// Stands in for the program's resources with a single record, the one of project type named "FP".
// An empty record plays a program that has none.
class InstallerRecord : public ResourceProvider {
public:
    std::vector<uint8_t> record;
    bool Find(const std::string& type, const std::string& name, std::vector<uint8_t>& bytes) override
    {
        if (type != kProjectResourceType || name != "FP" || record.empty()) return false;
        bytes = record;
        return true;
    }
};

class Provisioning : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Points the temporary folder into the scratch folder, so that whatever provisioning
        // extracts lands there.
        SetTempFolderPath(scratch_.path() + "work\\");
        MakeDirectory(scratch_.path() + "work");
        log_ = scratch_.path() + "installer.log";
        // A started installer inherits this variable and appends its command line to the log, so a
        // log with text in it is the sign that it ran.
        SetEnvironmentVariableA("QV_FAKE_INSTALLER_LOG", log_.c_str());
        control_ = ReadFileBytes(Narrow(flashctl_test::OcxPath()));
        ASSERT_FALSE(control_.empty());
        stub_ = ReadFileBytes(Narrow(flashctl_test::ProgramFolder()) + "fake_installer.exe");
        ASSERT_FALSE(stub_.empty());
        // The path in the record must match the folder and file name that ProgramWith puts into
        // the archive.
        resources_.record = EncodePackedRecord(BuildInstallerRecord("Setup\\install_flash.exe"));
    }
    void TearDown() override
    {
        // Both settings hold for the whole process and must not point later tests at this test's
        // scratch folder.
        SetEnvironmentVariableA("QV_FAKE_INSTALLER_LOG", nullptr);
        SetTempFolderPath(std::string());
    }

    // A program file whose archive carries the installer as
    // Setup\install_flash.exe.
    std::string ProgramWith(const std::vector<uint8_t>& installer)
    {
        ArchiveNode file{"install_flash.exe", false, installer, {}};
        ArchiveNode folder{"Setup", true, {}, {file}};
        std::string program = scratch_.path() + "program.bin";
        // EXPECT, because a fatal assertion cannot be used in a function that returns a value.
        // Each call writes the same file, replacing the program of the call before.
        EXPECT_TRUE(WriteFileBytes(program, BuildAppArchive({folder})));
        return program;
    }
    NsisFixture PackageOfControl()
    {
        NsisFixture fixture;
        fixture.stub = stub_;
        // Rounds the stub's size up to a multiple of 512 for the package header: 1000 becomes 1511
        // / 512 * 512 = 1024, while 1024 stays 1024.
        fixture.header_offset = (stub_.size() + 511) / 512 * 512;
        // The control is not the first file, so it has to be found by its name and not by its
        // position.
        fixture.files = {{"$PLUGINSDIR\\setup.ini", Bytes("[setup]")}, {"Flash10a.ocx", control_}};
        return fixture;
    }
    std::string InstallerLog()
    {
        // If the installer never ran there is no log file, and the result is empty.
        std::vector<uint8_t> bytes = ReadFileBytes(log_);
        return std::string(bytes.begin(), bytes.end());
    }

    ScratchFolder scratch_;
    std::string log_;
    std::vector<uint8_t> control_, stub_;
    InstallerRecord resources_;
};

TEST_F(Provisioning, TakesControlOutOfPackageOnceAndDeletesItAtExit)
{
    std::string program = ProgramWith(BuildNsisPackage(PackageOfControl()));
    // Declared outside the block, because the file is checked again after the bootstrap has been
    // destroyed.
    std::string path;
    {
        FlashBootstrap bootstrap;
        path = bootstrap.ControlPath(resources_, program);
        ASSERT_FALSE(path.empty());
                EXPECT_EQ(".tmp", path.substr(path.size() - 4));
        EXPECT_EQ(control_, ReadFileBytes(path));
        EXPECT_TRUE(bootstrap.delete_at_exit());
        EXPECT_EQ(path, bootstrap.ControlPath(resources_, program));  // once per run

        // Controls come straight from the file.
        IUnknown* control = nullptr;
        HMODULE module = nullptr;
        // Creates the object from the extracted file itself, so no registration of the class is
        // needed, and hands back the loaded module.
        ASSERT_EQ(S_OK, classlib::CreateInstanceFromDll(flash::kClassId, nullptr, IID_IUnknown,
                                                        std::wstring(path.begin(), path.end()).c_str(),
                                                        reinterpret_cast<void**>(&control), &module));
        control->Release();
        // Windows does not delete a DLL that is still loaded. The bootstrap therefore takes over
        // the module, after the last object from it is released, and the file can go when the
        // block ends.
        bootstrap.KeepModule(module);
    }
    EXPECT_FALSE(FileExists(path));
    EXPECT_TRUE(InstallerLog().empty());
}

TEST_F(Provisioning, SolidPackageRunsTheInstallerSilently)
{
    NsisFixture fixture = PackageOfControl();
    // From a solid package the control is not taken out. The installer is run in its place, and
    // ControlPath returns an empty path with nothing to delete at exit.
    fixture.solid = true;
    std::string program = ProgramWith(BuildNsisPackage(fixture));
    FlashBootstrap bootstrap;
    EXPECT_EQ("", bootstrap.ControlPath(resources_, program));
    EXPECT_FALSE(bootstrap.delete_at_exit());
    std::string log = InstallerLog();
    // The closing quote before the switches shows that the installer's path is passed quoted,
    // which a path with spaces needs.
    EXPECT_NE(std::string::npos, log.find("install_flash.exe\" /Q /S")) << log;
}

TEST_F(Provisioning, WithoutUsableInstallerTheRegisteredControlIsUsed)
{
    std::string program = ProgramWith(BuildNsisPackage(PackageOfControl()));
    struct Case {
        const char* what;
        std::vector<uint8_t> record;
        std::vector<uint8_t> installer;
    } cases[] = {
        {"no installer record", {}, BuildNsisPackage(PackageOfControl())},
        {"record of the wrong size", EncodePackedRecord(Bytes("Setup\\install_flash.exe")),
         BuildNsisPackage(PackageOfControl())},
        {"installer not in the archive", EncodePackedRecord(BuildInstallerRecord("Setup\\other.exe")),
         BuildNsisPackage(PackageOfControl())},
        {"installer that is no program", resources_.record, Bytes("not a program at all")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resources_.record = c.record;
        FlashBootstrap bootstrap;
        EXPECT_EQ("", bootstrap.ControlPath(resources_, ProgramWith(c.installer)));
        // Resolved means that the search is finished, not that a control was found; here it is
        // true beside an empty path.
        EXPECT_TRUE(bootstrap.resolved());
    }
    EXPECT_TRUE(InstallerLog().empty());
}

TEST_F(Provisioning, CabinetGivesItsMemberEndingWithOcx)
{
    std::string control = Narrow(flashctl_test::OcxPath());
    std::string readme = scratch_.path() + "readme.txt";
    ASSERT_TRUE(WriteFileBytes(readme, Bytes("read me")));
    std::string cabinet = scratch_.path() + "flash.cab";
    // The decoys come before the real control, so taking the first member with ".ocx" in its name,
    // or ignoring letter case, would extract the readme text and fail the comparison below.
    ASSERT_TRUE(WriteTestCabinet(cabinet, {{readme, "readme.txt"},
                                           {readme, "flash.ocx.txt"},  // ".ocx" not at the end
                                           {readme, "FLASH.OCX"},      // letter case counts
                                           {control, "Flash9.ocx"}}));
    std::string target = scratch_.path() + "control.tmp";
    ASSERT_TRUE(ExtractCabinetOcx(cabinet, target));
    EXPECT_EQ(control_, ReadFileBytes(target));
    // The mask 0x27 covers the read-only, hidden, system and archive bits. Only archive may be
    // set, so nothing hinders a later overwrite or deletion.
    EXPECT_EQ(DWORD(FILE_ATTRIBUTE_ARCHIVE), GetFileAttributesA(target.c_str()) & 0x27);

    std::string not_cabinet = scratch_.path() + "not.cab";
    // Begins with a cabinet's signature but has no valid header after it, so looking at the first
    // four bytes is not enough.
    ASSERT_TRUE(WriteFileBytes(not_cabinet, Bytes("MSCF but not really")));
    EXPECT_FALSE(ExtractCabinetOcx(not_cabinet, scratch_.path() + "other.tmp"));
}

TEST_F(Provisioning, InstallerWithCabinetResourceGivesTheControl)
{
    std::string cabinet = scratch_.path() + "flash.cab";
    ASSERT_TRUE(WriteTestCabinet(cabinet, {{Narrow(flashctl_test::OcxPath()), "flash.ocx"}}));
    std::vector<uint8_t> cabinet_bytes = ReadFileBytes(cabinet);
    std::string installer = scratch_.path() + "installer.exe";
    ASSERT_TRUE(WriteFileBytes(installer, stub_));
    // FALSE keeps the stub's existing resources. The additions reach the file only with
    // EndUpdateResource, so the installer is read back after that call.
    HANDLE update = BeginUpdateResourceA(installer.c_str(), FALSE);
    ASSERT_NE(nullptr, update);
    // Type 10 is RT_RCDATA, raw data. The whole cabinet is stored under the name CABINET.
    ASSERT_TRUE(UpdateResourceA(update, MAKEINTRESOURCEA(10), "CABINET", MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL),
                                cabinet_bytes.data(), DWORD(cabinet_bytes.size())));
    ASSERT_TRUE(EndUpdateResourceA(update, FALSE));

    std::string program = ProgramWith(ReadFileBytes(installer));
    FlashBootstrap bootstrap;
    std::string path = bootstrap.ControlPath(resources_, program);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(control_, ReadFileBytes(path));
    EXPECT_TRUE(bootstrap.delete_at_exit());
    EXPECT_TRUE(InstallerLog().empty());
}

// Has the same signature and calling convention as GetTickCount, since calls through the patched
// slot land here directly.
DWORD WINAPI FixedTickCount() { return 4242; }
// Reads the import slot at each call (an inlined call may keep an old entry).
__attribute__((noinline)) DWORD TickCountThroughImport() { return GetTickCount(); }

TEST(ImportPatch, ReplacesAndRestoresImportsByName)
{
    HMODULE self = GetModuleHandleW(nullptr);
    // Module names are matched without regard to letter case, and so is the function name in the
    // replacement below.
    ASSERT_NE(nullptr, FindImportDescriptor(self, "kernel32.DLL"));
    EXPECT_EQ(nullptr, FindImportDescriptor(self, "nosuch.dll"));

    ImportReplacement fixed = {"gettickcount", reinterpret_cast<void*>(&FixedTickCount)};
    void* previous = nullptr;
    int patched = 0;
    // The old entry is stored in previous, which is the only way back to the real function.
    ASSERT_TRUE(PatchImportByName(self, "KERNEL32.dll", 1, &fixed, &previous, &patched));
    EXPECT_EQ(1, patched);
    EXPECT_EQ(4242u, TickCountThroughImport());
    // Copies the old entry into the replacement first, so previous can serve as the output again.
    // The patch holds for the whole module, and without this step every later user of the slot
    // would read 4242.
    ImportReplacement restore = {"GetTickCount", previous};
    ASSERT_TRUE(PatchImportByName(self, "kernel32.dll", 1, &restore, &previous, &patched));
    EXPECT_NE(4242u, TickCountThroughImport());

    EXPECT_FALSE(PatchImportByName(self, "kernel32.dll", 0, &fixed, &previous, &patched));
    // Read straight after the failing call, before another API call can change the last error.
    EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());
    EXPECT_FALSE(PatchImportByName(self, "nosuch.dll", 1, &fixed, &previous, &patched));
}

TEST(SilentPrint, HookedControlAsksForTheDefaultPrinter)
{
    std::string probe = Narrow(flashctl_test::ProgramFolder()) + "print_probe.dll";
    FlashBootstrap bootstrap;
    ASSERT_TRUE(HookPrintDialogImportOf(bootstrap, probe));
    // This finds only modules that are already loaded, so it also shows that hooking leaves the
    // probe in memory with its import patched.
    HMODULE module = GetModuleHandleA(probe.c_str());
    ASSERT_NE(nullptr, module);
    auto print = reinterpret_cast<BOOL (*)(PRINTDLGA*)>(reinterpret_cast<void*>(GetProcAddress(module, "ProbePrintDialog")));
    ASSERT_NE(nullptr, print);

    // The setting is static and shared by the process, so it is switched off again at the end.
    CMainFrame::SetSilentPrint(true);
    PRINTDLGA dialog = {};
    dialog.lStructSize = sizeof dialog;
    print(&dialog);  // answers at once: no printer dialog is shown
    // The probe passes on the caller's own structure, so the flag added on the way is visible
    // here.
    EXPECT_EQ(DWORD(PD_RETURNDEFAULT), dialog.Flags & PD_RETURNDEFAULT);
    // The print dialog call returns these as global memory that the caller owns. They stay null
    // when there is no default printer.
    if (dialog.hDevMode) GlobalFree(dialog.hDevMode);
    if (dialog.hDevNames) GlobalFree(dialog.hDevNames);
    CMainFrame::SetSilentPrint(false);
}

}  // namespace
