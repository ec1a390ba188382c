// The appended archive: trailer, entry scan and extraction of the whole root
// into a scratch folder that is emptied after every input.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app_archive.h"
#include "file_system.h"
#include "work_folder.h"

static std::string& Scratch()
{
    static std::string folder;
    return folder;
}

static void RemoveScratch() { DeleteFolderTree(Scratch()); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string& scratch = Scratch();
    if (scratch.empty()) {
        std::string base;
        GetTempDirectory(base);
        scratch = EnsureTrailingSeparator(base) + "qv_fuzz_archive" + NewGuidString() + kPathSeparator;
        MakeDirectory(scratch);
        std::atexit(RemoveScratch);
    }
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
