// Where the player's Flash controls come from: the control file unpacked
// from the installer carried in the program's archive (a cabinet resource
// of the installer, or its package's ".ocx" entry), taken once per run and
// deleted at exit; failing that, the installer runs silently and the
// registered control is used. Nothing of this asks the user anything.
// Windows only.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class ResourceProvider;

class FlashBootstrap {
public:
    FlashBootstrap() = default;
    FlashBootstrap(const FlashBootstrap&) = delete;
    FlashBootstrap& operator=(const FlashBootstrap&) = delete;
    // Frees the modules kept for controls and deletes a control file made here.
    ~FlashBootstrap();

    // The control file, resolved on first use from the installer record in
    // resources and the archive appended to archive_file ("" = this
    // program); "" means the registered control.
    const std::string& ControlPath(ResourceProvider& resources, const std::string& archive_file);

    // Keeps a module loaded for a control until the bootstrap goes.
    void KeepModule(HMODULE module);

    bool resolved() const { return resolved_; }
    bool delete_at_exit() const { return delete_at_exit_; }

private:
    enum class Outcome { kExtracted, kNone, kRunInstaller };
    void Resolve(ResourceProvider& resources, const std::string& archive_file);
    Outcome TakeFromInstaller(const std::string& installer);
    static void RunInstaller(const std::string& installer);

    std::string control_path_;
    bool delete_at_exit_ = false;
    bool resolved_ = false;
    std::vector<HMODULE> modules_;
};

// The player's one bootstrap (resources and archive of the program itself).
FlashBootstrap& TheFlashBootstrap();

// Copies the cabinet's member whose name ends with ".ocx" to target (with
// the member's time and attributes); false when the cabinet is unusable.
bool ExtractCabinetOcx(const std::string& cabinet, const std::string& target);

// The print-dialog hook of a control file: the file's import of PrintDlgA
// goes through PrintDialogHook, which adds PD_RETURNDEFAULT while silent
// printing is on. Answers whether the import was replaced.
bool HookPrintDialogImportOf(FlashBootstrap& bootstrap, const std::string& control_path);
BOOL WINAPI PrintDialogHook(void* print_dialog);
