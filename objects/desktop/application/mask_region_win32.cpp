/*
 * Reads a whole file into memory, has CheckMaskFile verify its layout and builds a GDI region from
 * the data behind the length word. Unopened, short-read or 1 GiB and larger files leave the buffer
 * empty, which CheckMaskFile rejects.
 */
#include "objects/desktop/application/mask_region_win32.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "objects/desktop/application/application_rules.h"
#include "player/file_system.h"

HRGN CreateMaskFileRegion(const std::string& path, const XFORM* transform)
{
    std::vector<uint8_t> bytes;
    if (std::FILE* file = OpenFileForReading(path)) {
        uint64_t size = 0;
        if (FileSize(file, size) && size < (uint64_t(1) << 30)) {
            bytes.resize(size_t(size));
            if (!bytes.empty() && std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) bytes.clear();
        }
        std::fclose(file);
    }
    size_t offset = 0;
    uint32_t length = 0;
    if (!CheckMaskFile(bytes, &offset, &length)) return nullptr;
    return ExtCreateRegion(transform, length - 32, reinterpret_cast<const RGNDATA*>(bytes.data() + offset));
}
