// The project resources of a packaged player and how start-up reads them.
// The resource and profile access sit behind two small interfaces: Win32
// resources and the registry in the player, memory in tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "identity_record.h"
#include "movie_list.h"
#include "project_settings.h"

constexpr const char* kProjectResourceType = "TARVEK";
constexpr const char* kScriptResourceType = "ZELPH";
constexpr size_t kInstallerRecordSize = 276;

class ResourceProvider {
public:
    virtual ~ResourceProvider() = default;
    // The resource's bytes; false when it is missing or cannot be loaded.
    virtual bool Find(const std::string& type, const std::string& name, std::vector<uint8_t>& bytes) = 0;
};

// Binary values below the profile (registry key and profile name of the
// identity record).
class ProfileStore {
public:
    virtual ~ProfileStore() = default;
    virtual bool ReadBinary(const std::string& section, const std::string& value, std::vector<uint8_t>& bytes) = 0;
    virtual bool WriteBinary(const std::string& section, const std::string& value,
                             const std::vector<uint8_t>& bytes) = 0;
};

// Missing or empty resources throw CKavBaseException.
std::vector<uint8_t> LoadRawResource(ResourceProvider& resources, const std::string& name, const std::string& type);
// Decodes a PackedRecord resource; a corrupt record is reported and answers
// false. Missing resources throw CKavBaseException.
bool LoadPackedResource(ResourceProvider& resources, const std::string& name, const std::string& type,
                        std::vector<uint8_t>& raw);
// The same without reporting a corrupt record.
bool LoadPackedResourceQuiet(ResourceProvider& resources, const std::string& name, const std::string& type,
                             std::vector<uint8_t>& raw);

bool ReadIdentityResource(ResourceProvider& resources, const std::string& app_name, IdentityInfo& identity);

// True when the stamp resource equals the stored value; otherwise stores it
// and answers false.
bool CheckSettingsCrc(ResourceProvider& resources, ProfileStore& profile, const std::string& stamp_name,
                      const std::string& type, const std::string& section, const std::string& value_name);
bool LoadSettingsResource(ResourceProvider& resources, const std::string& name, const std::string& type,
                          ProjectSettings& settings, bool decode);
// The start-up choice: the stored "Options" when the stamp is unchanged,
// else the "ST" resource, which is then stored as "Options".
void LoadStartupSettings(ResourceProvider& resources, ProfileStore& profile, ProjectSettings& settings);

// Clears M and reads resource "ML"; false when it is corrupt.
bool LoadMovieList(ResourceProvider& resources, MovieList& m);

// Reads resource "RG" and writes each mask to <work folder><name>.msk,
// appending the names to mask_files. Names that are not plain file names
// are skipped. A file that cannot be written throws CKavBaseException.
// Without a work folder ("") nothing is read or written.
void LoadRegionMasks(ResourceProvider& resources, const std::string& work_folder,
                     std::vector<std::string>& mask_files);

// Writes resource "BK" to <work folder>Tarvek.BK once per run; answers the
// path, or "" when there is no picture or no work folder.
std::string WriteAboutPicture(ResourceProvider& resources, const std::string& work_folder);

// The archive path of the carried Flash Player installer (resource "FP"),
// or "" when there is no usable record.
std::string ReadInstallerPath(ResourceProvider& resources);
std::vector<uint8_t> BuildInstallerRecord(const std::string& archive_path);
