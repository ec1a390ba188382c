/*
 * Connects the player to Windows for its resources, its registry profile and its error messages.
 * Resources are copied out of a module, and profile values live under a path built from the key,
 * profile and section. The application profile is a single object that exists once start-up has
 * set it. Readers answer false on failure and leave the caller's output untouched.
 */
#include "win32_resources.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "dialog_helpers.h"
#include "player_exceptions.h"

bool Win32ResourceProvider::Find(const std::string& type, const std::string& name, std::vector<uint8_t>& bytes)
{
    // Null stands for the running executable, resolved at lookup.
    HMODULE module = module_ ? module_ : GetModuleHandleA(nullptr);
    HRSRC found = FindResourceA(module, name.c_str(), type.c_str());
    if (!found) return false;
    DWORD size = SizeofResource(module, found);
    HGLOBAL loaded = LoadResource(module, found);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data) return false;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    // The locked data belongs to the module and needs no release, so the caller receives its own
    // copy.
    bytes.assign(p, p + size);
    return true;
}

std::string RegistryProfile::SectionPath(const std::string& section) const
{
    // Key "K", profile "P" and section "S" give "Software\K\P\S".
    return "Software\\" + key_ + "\\" + profile_ + "\\" + section;
}

bool RegistryProfile::ReadBinary(const std::string& section, const std::string& value, std::vector<uint8_t>& bytes)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, SectionPath(section).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    DWORD type = 0, size = 0;
    // The first query has no buffer and fetches the type and size; a value of another type is
    // refused before anything is read.
    bool ok = RegQueryValueExA(key, value.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
              type == REG_BINARY;
    if (ok) {
        // Read into a local buffer, so bytes changes only after the second query succeeds.
        std::vector<uint8_t> read(size);
        ok = RegQueryValueExA(key, value.c_str(), nullptr, &type, read.data(), &size) == ERROR_SUCCESS;
        if (ok) {
            // The second query may report a smaller size than the first, and the surplus is
            // dropped.
            read.resize(size);
            bytes = std::move(read);
        }
    }
    RegCloseKey(key);
    return ok;
}

bool RegistryProfile::WriteBinary(const std::string& section, const std::string& value,
                                  const std::vector<uint8_t>& bytes)
{
    HKEY key;
    // Creates the section's key when it is missing and opens it otherwise, so a first write needs
    // no preparation.
    if (RegCreateKeyExA(HKEY_CURRENT_USER, SectionPath(section).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    bool ok = RegSetValueExA(key, value.c_str(), 0, REG_BINARY, bytes.data(), static_cast<DWORD>(bytes.size())) ==
              ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

bool RegistryProfile::ReadString(const std::string& section, const std::string& value, std::string& text)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, SectionPath(section).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    DWORD type = 0, size = 0;
    // Expandable strings are accepted too, but their variables are returned unexpanded.
    bool ok = RegQueryValueExA(key, value.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
              (type == REG_SZ || type == REG_EXPAND_SZ);
    if (ok) {
        // The extra zero byte also leaves a valid buffer for an empty value. "ab" stored without
        // its terminator has size 2 and with it size 3; both read back as "ab".
        std::vector<char> read(size + 1, '\0');
        ok = RegQueryValueExA(key, value.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(read.data()), &size) ==
             ERROR_SUCCESS;
        // The stored text need not carry its terminator.
        if (ok) text.assign(read.data(), strnlen(read.data(), std::min<size_t>(size, read.size())));
    }
    RegCloseKey(key);
    return ok;
}

bool RegistryProfile::WriteString(const std::string& section, const std::string& value, const std::string& text)
{
    HKEY key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, SectionPath(section).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    bool ok = RegSetValueExA(key, value.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

namespace {
std::unique_ptr<RegistryProfile> g_application_profile;
}

RegistryProfile* ApplicationProfile() { return g_application_profile.get(); }

void SetApplicationProfile(const std::string& registry_key, const std::string& profile_name)
{
    // Replaces and destroys an earlier profile, so pointers from ApplicationProfile must not be
    // kept across this call.
    g_application_profile.reset(new RegistryProfile(registry_key, profile_name));
}

void SetReportWindow(HWND main_window)
{
    if (!main_window) {
        SetExceptionReporter(nullptr);
        return;
    }
    SetExceptionReporter([main_window](const std::string& message) {
        // The reporter holds just the handle and can outlive the window; once that is gone, the
        // message is dropped.
        if (!IsWindow(main_window)) return;
        char caption[260];
        GetWindowTextA(main_window, caption, sizeof caption);
        MessageBoxA(main_window, message.c_str(), caption, MB_OK | MB_ICONSTOP);
    });
}

HBITMAP LoadAboutBitmap(ResourceProvider& resources, const std::string& work_folder)
{
    std::string path = WriteAboutPicture(resources, work_folder);
    // An empty path means no picture was written, and the caller gets null.
    return path.empty() ? nullptr : LoadBitmapResourceOrFile(path.c_str());
}
