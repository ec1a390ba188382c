// Test helpers: script sources compiled into packed ZELPH resources held in
// memory, as a packed player carries them.
#pragma once

#include <cctype>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "engine/compiler/compiler.h"
#include "packed_record.h"
#include "project_resources.h"

// Returns the bytes of the compiled image, or an empty vector if the compiler gives none.
// Diagnostics come from the long text when the compiler allocated one, otherwise from the fixed
// buffer.
inline std::vector<uint8_t> CompileForTest(const char* source, std::string* diagnostics = nullptr)
{
    char message[1024] = {};
    char* long_diagnostics = nullptr;
    CompilerHost host{message, sizeof message, &long_diagnostics, nullptr, false, false};
    EngineStream* image = compile_source_text(&host, source, COMPILE_ALL_PASSES, nullptr, nullptr);
    if (diagnostics) *diagnostics = long_diagnostics ? long_diagnostics : message;
    // Must follow the copy into diagnostics; free does nothing when there is no long text.
    std::free(long_diagnostics);
    if (!image) return {};
    const uint8_t* bytes = engine_stream_bytes(image);
    // Copied before the stream is closed, since the bytes belong to it.
    std::vector<uint8_t> result(bytes, bytes + engine_stream_length(image));
    engine_stream_close(image);
    return result;
}

// Script resources in memory, counting the look-ups.
class MemoryScriptResources : public ResourceProvider {
public:
    std::map<std::string, std::vector<uint8_t>> scripts;
    int lookups = 0;

    void AddScript(const std::string& name, const char* source)
    {
        // Adding the same spelling again replaces the earlier script.
        scripts[name] = EncodePackedRecord(CompileForTest(source));
    }
    bool Find(const std::string& type, const std::string& name, std::vector<uint8_t>& bytes) override
    {
        // Counted before the type check, so look-ups that fail or ask for another type count as
        // well.
        lookups++;
        if (type != kScriptResourceType) return false;
        // Resource names are found ignoring letter case, as Windows finds them.
        for (const auto& [stored, image] : scripts) {
            // Equal lengths also keep stored[i] within bounds in the loop below.
            if (stored.size() != name.size()) continue;
            bool same = true;
            for (size_t i = 0; i < name.size() && same; i++)
                same = std::tolower(static_cast<unsigned char>(stored[i])) ==
                       std::tolower(static_cast<unsigned char>(name[i]));
            // If two stored names differ only in case, the first in the map's order is taken.
            if (same) {
                bytes = image;
                return true;
            }
        }
        return false;
    }
};
