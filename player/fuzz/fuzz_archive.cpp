// The appended archive: trailer, entry scan and extraction of the whole root
// into a scratch folder that is emptied after every input.
#include <cstdint>
#include <string>

#include "app_archive.h"
#include "file_system.h"
#include "work_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string scratch = [] {
        std::string base;
        GetTempDirectory(base);
        std::string folder = EnsureTrailingSeparator(base) + "qv_fuzz_archive" + NewGuidString() + kPathSeparator;
        MakeDirectory(folder);
        return folder;
    }();
    MemorySource source(data, size);
    ArchiveRoot root;
    if (LocateAppArchive(source, root)) {
        std::string extra = scratch + "_extra" + kPathSeparator;
        ExtractFromLocatedArchive(source, root, "a/b", extra);
        ExtractFromLocatedArchive(source, root, "", extra);
        DeleteFolderTree(extra);
    }
    return 0;
}
