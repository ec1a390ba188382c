// The settings stream, as read from the resource or the user-writable
// profile; whatever reads must also write and read back the same.
#include <cstdint>
#include <cstdlib>

#include "project_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ProjectSettings settings;
    ByteReader in(data, size);
    if (!ReadProjectSettings(settings, in)) return 0;
    ByteWriter out;
    WriteProjectSettings(settings, out);
    ProjectSettings again;
    ByteReader back(out.Bytes());
    if (!ReadProjectSettings(again, back) || back.Remaining() != 0) std::abort();
    return 0;
}
