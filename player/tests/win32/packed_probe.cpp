// A tiny player stand-in for the Windows tests: packed by the project
// writer, it reads its own resources, profile values and archive back.
//   packed_probe first    clears the profile, reads everything, stores a changed caption
//   packed_probe second   expects the stored caption to win
#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app_archive.h"
#include "dialog_helpers.h"
#include "file_system.h"
#include "movie_files.h"
#include "probe_project.h"
#include "win32_resources.h"
#include "work_folder.h"

// Counts failed checks; it decides the last line printed and the exit code.
static int failures = 0;

// Reports a failed check and carries on, so one run can show several failures.
static void Check(bool ok, const char* what)
{
    if (!ok) {
        std::printf("probe: FAILED %s\n", what);
        ++failures;
    }
}

// A file that cannot be opened gives an empty vector, which then fails the comparison with the
// expected bytes.
static std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        // Kept as an int because a 0xFF byte must stay different from EOF.
        int c;
        while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
        std::fclose(f);
    }
    return bytes;
}

// Meant to be run twice, "first" and then "second", since the second run depends on the registry
// values the first one leaves behind. The order inside matters too: the identity record names the
// profile, and the work folder must exist before masks, pictures or archive entries are written to
// it.
int main(int argc, char** argv)
{
    bool first = argc > 1 && std::strcmp(argv[1], "first") == 0;
    CoInitialize(nullptr);
    Win32ResourceProvider resources;

    IdentityInfo identity;
    Check(ReadIdentityResource(resources, "packed_probe", identity), "identity record");
    Check(identity.registry_key == "Quorvan Tests" && identity.profile_name == "Probe", "identity text");

    RegistryProfile profile(identity.registry_key, identity.profile_name);
    if (first) {
        // Values left by an earlier test run would hide the settings in the resource. If the key
        // does not exist yet there is nothing to delete.
        HKEY key;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, profile.SectionPath("Settings").c_str(), 0, KEY_WRITE, &key) ==
            ERROR_SUCCESS) {
            RegDeleteValueA(key, "crc");
            RegDeleteValueA(key, "Options");
            RegCloseKey(key);
        }
    }
    ProjectSettings settings;
    LoadStartupSettings(resources, profile, settings);
    std::vector<uint8_t> stored;
    // The first run has just deleted the stamp, so finding it now shows that loading the settings
    // writes it.
    Check(profile.ReadBinary("Settings", "crc", stored) && stored.size() == 16, "settings stamp stored");
    if (first) {
        Check(settings.caption == "Probe caption", "settings from the resource");
        // Only the options are stored here and the stamp stays as loading left it. The second run
        // sees the same resource and must prefer this caption.
        settings.caption = probe::kStoredCaption;
        ByteWriter out;
        WriteProjectSettings(settings, out);
        profile.WriteBinary("Settings", "Options", out.Bytes());
    } else {
        Check(settings.caption == probe::kStoredCaption, "settings from the profile");
    }
    Check(settings.width == 550 && settings.height == 400, "settings values");

    // Has to come before the path is asked for; the files extracted below all go under this
    // folder.
    CreateTempFolder();
    std::string work = GetTempFolderPath();
    Check(!work.empty() && IsDirectory(work) && work.back() == '\\', "work folder");

    MovieList movies;
    Check(LoadMovieList(resources, movies) && movies.startMovie == "movies\\start.swf", "movie list");
    std::vector<std::string> masks;
    LoadRegionMasks(resources, work, masks);
    Check(masks.size() == 1 && FileBytes(work + "round.msk") == probe::RoundMask(), "mask file");
    std::string about = WriteAboutPicture(resources, work);
    Check(FileBytes(about) == probe::AboutPicture(), "about picture file");
    HBITMAP bitmap = LoadAboutBitmap(resources, work);
    Check(bitmap != nullptr, "about picture loads as a bitmap");
    // The bitmap belongs to the caller, who has to delete it.
    if (bitmap) DeleteObject(bitmap);
    Check(ReadInstallerPath(resources) == "support\\flashplayer.exe", "installer record");
    std::vector<uint8_t> script;
    Check(LoadPackedResource(resources, "Initialize", kScriptResourceType, script) &&
              std::string(script.begin(), script.end()) == probe::kScriptBytes,
          "compiled script resource");

    // The request differs from the project's "movies\\start.swf" in case and slash direction. It
    // must still be found, and the returned path keeps the case asked for but uses backslashes.
    std::string movie = ExtractFromArchive("", "MOVIES/Start.swf");
    Check(movie == work + "_extra\\MOVIES\\Start.swf", "start movie path");
    Check(FileBytes(movie) == probe::StartMovie(), "start movie bytes");
    MovieInfo info;
    ReadMovieInfo(movie, info);
    Check(info.right == 550 && info.bottom == 400 && info.backgroundColor == 0xFF8040, "start movie header");
    // Naming a folder extracts what is below it and returns its path with a trailing backslash, so
    // a file name can be appended directly.
    std::string data = ExtractFromArchive("", "data");
    Check(data == work + "_extra\\data\\" && FileExists(data + "places.txt"), "folder extraction");
    // An entry that is not in the archive gives an empty path, not an error.
    Check(ExtractFromArchive("", "data\\missing.txt").empty(), "missing entry");

    // Comes last because the checks above read files from the work folder.
    RemoveTempFolder();
    Check(!PathExists(work), "work folder removed");
    CoUninitialize();
    std::printf("probe: %s\n", failures ? "failed" : "ok");
    return failures ? 1 : 0;
}
