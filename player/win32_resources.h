// The project resources and profile values of a running Windows player.
#pragma once

#include <windows.h>

#include <string>

#include "project_resources.h"

// Resources of a module (the player's own executable by default).
class Win32ResourceProvider : public ResourceProvider {
public:
    explicit Win32ResourceProvider(HMODULE module = nullptr) : module_(module) {}
    bool Find(const std::string& type, const std::string& name, std::vector<uint8_t>& bytes) override;

private:
    HMODULE module_;
};

// Binary values under HKEY_CURRENT_USER\Software\<key>\<profile>\<section>.
class RegistryProfile : public ProfileStore {
public:
    RegistryProfile(std::string registry_key, std::string profile_name)
        : key_(std::move(registry_key)), profile_(std::move(profile_name)) {}
    bool ReadBinary(const std::string& section, const std::string& value, std::vector<uint8_t>& bytes) override;
    bool WriteBinary(const std::string& section, const std::string& value,
                     const std::vector<uint8_t>& bytes) override;
    // String values (REG_SZ); reading fails for a missing or non-string value.
    bool ReadString(const std::string& section, const std::string& value, std::string& text);
    bool WriteString(const std::string& section, const std::string& value, const std::string& text);
    std::string SectionPath(const std::string& section) const;

private:
    std::string key_, profile_;
};

// The running application's profile, named by its identity record; null
// until start-up stores the registry key and profile name.
RegistryProfile* ApplicationProfile();
void SetApplicationProfile(const std::string& registry_key, const std::string& profile_name);

// The About-box picture: resource "BK" written once per run to
// <work folder>Tarvek.BK and loaded as a DIB section; null when there is none.
HBITMAP LoadAboutBitmap(ResourceProvider& resources, const std::string& work_folder);

// From now on ReportException shows messages in a message box with the
// stop icon and the main window's caption (null: show nothing).
void SetReportWindow(HWND main_window);
