// Any data file through the loader: each input line is a section name, a
// type and a value separated by tabs. Loading must never fail or overrun,
// and the trees it builds must save again.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/vm/error.h"
#include "objects/desktop/datafile/datafile_text.h"
#include "objects/desktop/datafile/datafile_tree.h"
#include "objects/desktop/datafile/tests/memory_profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string input(reinterpret_cast<const char*>(data), size);
    MemoryProfile file;
    std::vector<std::string> globals;
    for (size_t start = 0; start < input.size();) {
        size_t end = input.find('\n', start);
        if (end == std::string::npos) end = input.size();
        std::string line = input.substr(start, end - start);
        start = end + 1;
        size_t tab = line.find('\t');
        std::string section = line.substr(0, tab);
        if (section.empty() || section.find('\0') != std::string::npos) continue;
        if (tab != std::string::npos) {
            size_t second = line.find('\t', tab + 1);
            file.write(section, "type", line.substr(tab + 1, second == std::string::npos ? second : second - tab - 1));
            if (second != std::string::npos) file.write(section, "value", line.substr(second + 1));
        } else {
            file.write(section, "type", "object");
        }
        std::vector<std::string> tokens = datafile_path_tokens(section);
        if (!tokens.empty()) globals.push_back(tokens[0]);
    }

    ScriptVM* vm = vm_create(kVmDefaultStackCells, 2, 0, 0);
    if (!vm) std::abort();
    MemoryProfile saved;
    int ran = vm_host_entry(vm, true, true, [&] {
        datafile_load_sections(vm, file);
        for (const std::string& name : globals) datafile_save_global(vm, saved, name);
        return 1;
    });
    vm_destroy(vm);
    if (!ran) std::abort();
    return 0;
}
