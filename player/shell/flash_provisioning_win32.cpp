/*
 * Turns the installer carried in the archive into a control file on disk and redirects that file's
 * print dialog call. ControlPath calls Resolve once; Resolve reserves a temporary name, unpacks
 * the installer and lets TakeFromInstaller choose between extracted, nothing usable and run the
 * installer. An empty path is the answer for the last two. GetFlashOcxPath and
 * HookPrintDialogImport work on one shared bootstrap, which keeps hooked modules loaded and cleans
 * up at exit.
 */
#include "flash_provisioning.h"

#include <commdlg.h>

#include <cstdio>
#include <vector>

#include "app_archive.h"
#include "file_system.h"
#include "import_patch.h"
#include "main_frame.h"
#include "nsis_package.h"
#include "player_exceptions.h"
#include "project_resources.h"
#include "shell_services.h"
#include "win32_resources.h"
#include "work_folder.h"

namespace {

bool WriteWholeFile(const std::string& path, const void* bytes, DWORD size)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    // An empty file counts as written. The close below is checked as well, because buffered bytes
    // may reach the disk only then, and it runs even after a failed write.
    bool written = size == 0 || std::fwrite(bytes, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

// The installer's "CABINET" resource written to a new temporary cabinet
// file; a file that cannot be written is deleted again.
bool WriteCabinetResource(HMODULE installer, std::string& cabinet)
{
    HRSRC found = FindResourceA(installer, "CABINET", MAKEINTRESOURCEA(10));  // RT_RCDATA
    if (!found) return false;
    HGLOBAL loaded = LoadResource(installer, found);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    // The bytes lie inside the loaded module, so the caller may free it only after this function
    // returns.
    if (!bytes || !MakeUniqueTempName(cabinet, "%s%04X%d.cab")) return false;
    if (WriteWholeFile(cabinet, bytes, SizeofResource(installer, found))) return true;
    RemoveFile(cabinet);
    cabinet.clear();
    return false;
}

using PrintDlgProc = BOOL(WINAPI*)(LPPRINTDLGA);
// What the import pointed to before the hook. There is one slot for the process, so hooked modules
// share it.
PrintDlgProc g_previous_print_dialog = nullptr;

}  // namespace

FlashBootstrap::~FlashBootstrap()
{
    // Modules go first, because Windows won't delete the file of a loaded library.
    for (HMODULE module : modules_) FreeLibrary(module);
    if (delete_at_exit_ && !control_path_.empty()) RemoveFile(control_path_);
}

const std::string& FlashBootstrap::ControlPath(ResourceProvider& resources, const std::string& archive_file)
{
    if (!resolved_) {
        // Set before the work, so a failed attempt, even one ended by an exception, isn't repeated
        // on the next call.
        resolved_ = true;
        Resolve(resources, archive_file);
    }
    return control_path_;
}

// LoadLibrary counts its loads, so a module kept twice is stored twice and freed twice. Null is
// ignored.
void FlashBootstrap::KeepModule(HMODULE module)
{
    if (module) modules_.push_back(module);
}

void FlashBootstrap::Resolve(ResourceProvider& resources, const std::string& archive_file)
{
    std::string installer_path = ReadInstallerPath(resources);
    if (installer_path.empty()) return;
    if (!MakeUniqueTempName(control_path_, "%s%04X%d.tmp")) {
        control_path_.clear();
        return;
    }
    std::string installer = ExtractFromArchive(archive_file, installer_path);
    // An installer that couldn't be unpacked counts as nothing found, so there is no attempt to
    // run it.
    Outcome outcome = installer.empty() ? Outcome::kNone : TakeFromInstaller(installer);
    if (outcome == Outcome::kExtracted) {
        delete_at_exit_ = true;
        return;
    }
    // No control file: drop the empty one made above, so that start-up
    // takes the registered control.
    RemoveFile(control_path_);
    control_path_.clear();
    if (outcome == Outcome::kRunInstaller) RunInstaller(installer);
}

// The control file out of the installer: its cabinet resource when it has
// one, else its package's ".ocx" entry. Nothing of the installer runs here.
FlashBootstrap::Outcome FlashBootstrap::TakeFromInstaller(const std::string& installer)
{
    // Loading as a data file gives access to the resources without running the module's entry
    // point.
    HMODULE module = LoadLibraryExA(installer.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) return Outcome::kNone;
    if (FindResourceA(module, "CABINET", MAKEINTRESOURCEA(10))) {  // RT_RCDATA
        std::string cabinet;
        bool written = WriteCabinetResource(module, cabinet);
        FreeLibrary(module);
        if (!written) return Outcome::kNone;
        bool extracted = ExtractCabinetOcx(cabinet, control_path_);
        RemoveFile(cabinet);
        // A cabinet that is present but yields no control ends the search. Only an installer
        // without a cabinet and without an ".ocx" entry is run.
        return extracted ? Outcome::kExtracted : Outcome::kNone;
    }
    FreeLibrary(module);
    return ExtractOcxFromInstaller(installer, control_path_) ? Outcome::kExtracted : Outcome::kRunInstaller;
}

// Last resort: install the control silently and let start-up take the
// registered one.
void FlashBootstrap::RunInstaller(const std::string& installer)
{
    // The quotes keep a path with spaces together: C:\My Files\a.exe becomes "C:\My Files\a.exe"
    // /Q /S.
    std::string command = "\"" + installer + "\" /Q /S";
    // CreateProcessA takes a non-const command line, hence a writable copy with its own
    // terminating zero.
    std::vector<char> command_line(command.begin(), command.end());
    command_line.push_back('\0');
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, command_line.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr,
                        nullptr, &startup, &process))
        return;
    // Blocks without a time limit, so that the control can be registered before start-up looks for
    // it. The exit code isn't read.
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

FlashBootstrap& TheFlashBootstrap()
{
    static FlashBootstrap bootstrap;
    return bootstrap;
}

BOOL WINAPI PrintDialogHook(void* print_dialog)
{
    if (!g_previous_print_dialog) return FALSE;
    auto* dialog = static_cast<PRINTDLGA*>(print_dialog);
    // PD_RETURNDEFAULT makes PrintDlg return the default printer's settings without showing a
    // dialog.
    if (CMainFrame::GetSilentPrint() && dialog) dialog->Flags |= PD_RETURNDEFAULT;
    return g_previous_print_dialog(dialog);
}

bool HookPrintDialogImportOf(FlashBootstrap& bootstrap, const std::string& control_path)
{
    HMODULE module = LoadLibraryA(control_path.c_str());
    if (!module) return false;
    // The patch lives in the module's import table in memory, so it would be lost if the module
    // were unloaded.
    bootstrap.KeepModule(module);
    ImportReplacement hook = {"PrintDlgA", reinterpret_cast<void*>(&PrintDialogHook)};
    void* previous = nullptr;
    int patched = 0;
    if (!PatchImportByName(module, "comdlg32.dll", 1, &hook, &previous, &patched) || !patched) return false;
    // A second hooking of the same module finds the hook already in place.
    if (previous != reinterpret_cast<void*>(&PrintDialogHook))
        g_previous_print_dialog = reinterpret_cast<PrintDlgProc>(previous);
    return true;
}

std::string GetFlashOcxPath()
{
    Win32ResourceProvider resources;
    return TheFlashBootstrap().ControlPath(resources, std::string());
}

void HookPrintDialogImport(const std::string& control_path)
{
    HookPrintDialogImportOf(TheFlashBootstrap(), control_path);
}
