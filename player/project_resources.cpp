/*
 * Fetches the project's resources by name, unpacks most of them and delivers them as settings, a
 * movie list, mask files, a picture file or an installer path. The raw loader throws for a missing
 * resource; the packed loaders build on it and answer false for a corrupt one. Start-up settings
 * come from the profile while a stamp matches, otherwise from the resource, whose settings are
 * then cached there.
 */
#include "project_resources.h"

#include <cstdio>
#include <cstring>

#include "file_system.h"
#include "packed_record.h"
#include "player_exceptions.h"

std::vector<uint8_t> LoadRawResource(ResourceProvider& resources, const std::string& name, const std::string& type)
{
    std::vector<uint8_t> bytes;
    if (!resources.Find(type, name, bytes) || bytes.empty()) throw CKavBaseException();
    return bytes;
}

bool LoadPackedResource(ResourceProvider& resources, const std::string& name, const std::string& type,
                        std::vector<uint8_t>& raw)
{
    auto record = LoadRawResource(resources, name, type);
    return DecodePackedRecordReport(record.data(), record.size(), raw);
}

bool LoadPackedResourceQuiet(ResourceProvider& resources, const std::string& name, const std::string& type,
                             std::vector<uint8_t>& raw)
{
    auto record = LoadRawResource(resources, name, type);
    return DecodePackedRecord(record.data(), record.size(), raw);
}

bool ReadIdentityResource(ResourceProvider& resources, const std::string& app_name, IdentityInfo& identity)
{
    std::vector<uint8_t> record;
    // The identity record is parsed without unpacking, and a missing one answers false instead of
    // throwing as the raw loader does.
    if (!resources.Find(kProjectResourceType, "ID", record)) return false;
    return ParseIdentityRecord(record.data(), record.size(), app_name, identity);
}

bool CheckSettingsCrc(ResourceProvider& resources, ProfileStore& profile, const std::string& stamp_name,
                      const std::string& type, const std::string& section, const std::string& value_name)
{
    auto stamp = LoadRawResource(resources, stamp_name, type);
    std::vector<uint8_t> stored;
    if (profile.ReadBinary(section, value_name, stored) && stored == stamp) return true;
    // The new stamp will match at the next start, so a caller that caches data under it must
    // refresh that data in this run.
    profile.WriteBinary(section, value_name, stamp);
    return false;
}

bool LoadSettingsResource(ResourceProvider& resources, const std::string& name, const std::string& type,
                          ProjectSettings& settings, bool decode)
{
    auto record = LoadRawResource(resources, name, type);
    // Without decode the call only makes sure that the resource exists and is not empty.
    if (decode) {
        std::vector<uint8_t> raw;
        if (DecodePackedRecordReport(record.data(), record.size(), raw)) {
            ByteReader in(raw);
            ReadProjectSettings(settings, in);
        }
    }
    return true;
}

void LoadStartupSettings(ResourceProvider& resources, ProfileStore& profile, ProjectSettings& settings)
{
    std::vector<uint8_t> stored;
    // The order matters: the stamp is compared, and replaced if different, before the cached
    // options are looked at. A matching stamp without stored options still falls through to the
    // resource.
    if (CheckSettingsCrc(resources, profile, "CS", kProjectResourceType, "Settings", "crc") &&
        profile.ReadBinary("Settings", "Options", stored)) {
        // The profile is user-writable: the reader is bounded by its bytes.
        ByteReader in(stored);
        ReadProjectSettings(settings, in);
        return;
    }
    LoadSettingsResource(resources, "ST", kProjectResourceType, settings, true);
    // The cache holds the plain stream, not a packed record, so the next start reads it without
    // decompressing.
    ByteWriter out;
    WriteProjectSettings(settings, out);
    profile.WriteBinary("Settings", "Options", out.Bytes());
}

bool LoadMovieList(ResourceProvider& resources, MovieList& m)
{
    FreeMovieList(m);
    std::vector<uint8_t> raw;
    if (!LoadPackedResource(resources, "ML", kProjectResourceType, raw)) return false;
    return ReadMovieList(raw.data(), raw.size(), m);
}

static void WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw CKavBaseException();
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so the file is closed even after a failed write; its result counts
    // because buffered bytes may reach the disk only then.
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        // A partial file must not stay behind, or the existence test in WriteAboutPicture would
        // later take it for a finished one.
        RemoveFile(path);
        throw CKavBaseException();
    }
}

void LoadRegionMasks(ResourceProvider& resources, const std::string& work_folder,
                     std::vector<std::string>& mask_files)
{
    if (work_folder.empty()) return;  // never written relative to the current folder
    std::vector<uint8_t> raw;
    if (!LoadPackedResource(resources, "RG", kProjectResourceType, raw)) return;
    std::vector<RegionMask> masks;
    if (!ReadRegionMasks(raw.data(), raw.size(), masks)) return;
    for (const auto& mask : masks) {
        if (!IsSafeEntryName(mask.name)) continue;
        // The name is recorded even for a mask without bytes, for which no file is written.
        mask_files.push_back(mask.name);
        if (!mask.bytes.empty()) WriteWholeFile(work_folder + mask.name + ".msk", mask.bytes);
    }
}

std::string WriteAboutPicture(ResourceProvider& resources, const std::string& work_folder)
{
    if (work_folder.empty()) return std::string();  // never written relative to the current folder
    std::string path = work_folder + "Tarvek.BK";
    if (FileExists(path)) return path;
    // A missing picture or a failed write throws and is reported below; a corrupt record has
    // already been reported by the loader. Each case answers an empty path.
    try {
        std::vector<uint8_t> raw;
        if (!LoadPackedResource(resources, "BK", kProjectResourceType, raw)) return std::string();
        WriteWholeFile(path, raw);
    } catch (const CKavBaseException& e) {
        ReportException(e);
        return std::string();
    }
    return path;
}

std::string ReadInstallerPath(ResourceProvider& resources)
{
    std::vector<uint8_t> raw;
    // Missing and corrupt records both end quietly in an empty path.
    try {
        if (!LoadPackedResourceQuiet(resources, "FP", kProjectResourceType, raw)) return std::string();
    } catch (const CKavBaseException&) {
        return std::string();
    }
    // 16 leading bytes and a 260-byte path make 276; the exact match keeps the read below in
    // range.
    if (raw.size() != kInstallerRecordSize) return std::string();
    const char* path = reinterpret_cast<const char*>(raw.data() + 16);
    return std::string(path, strnlen(path, 260 - 1));
}

std::vector<uint8_t> BuildInstallerRecord(const std::string& archive_path)
{
    ByteWriter out;
    // These four 32-bit values fill the 16 bytes that ReadInstallerPath skips.
    for (uint32_t v : {9u, 0u, 28u, 0u}) out.PutU32(v);
    char path[260] = {};
    // The buffer starts zeroed and its last byte is not written, so a longer path is cut to 259
    // characters and stays terminated.
    std::strncpy(path, archive_path.c_str(), sizeof path - 1);
    out.PutBytes(path, sizeof path);
    return out.Take();
}
