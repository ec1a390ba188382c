// The installer package reader under the fuzzer: any bytes as an installer,
// the control unpacked into a scratch file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "nsis_package.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string folder = [] {
        char name[] = "/tmp/qv-fuzz-nsis-XXXXXX";
        return std::string(mkdtemp(name)) + "/";
    }();
    const std::string installer = folder + "setup.exe", target = folder + "control.tmp";
    std::FILE* file = std::fopen(installer.c_str(), "wb");
    if (!file) return 0;
    if (size) std::fwrite(data, 1, size, file);
    std::fclose(file);
    ExtractOcxFromInstaller(installer, target);
    std::remove(target.c_str());
    return 0;
}
