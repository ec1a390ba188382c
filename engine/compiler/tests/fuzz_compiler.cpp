/*
 * Feeds arbitrary bytes to the compiler with debug information on and aborts when the diagnostics
 * report an internal compiler error; ordinary compile errors are an accepted outcome.
 */
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/compiler/assembler.h"
#include "engine/compiler/compiler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static char message[1024];
    char* long_diagnostics = nullptr;
    uint32_t seed = 1;
    CompilerHost host{message, sizeof message, &long_diagnostics, &seed, false, false};
    // The length is passed along because the fuzzer's data has no terminating NUL.
    EngineStream* source = engine_stream_open_text((const char*)data, size);
    EngineStream* image =
        compile_script(&host, source, COMPILE_WARN_MISSING_SEMICOLON | COMPILE_DEBUG_INFO, nullptr, nullptr);
    // Debug builds check the generated code's stack discipline.
    const char* diagnostics = long_diagnostics ? long_diagnostics : message;
    if (strstr(diagnostics, "internal compiler error")) abort();
    engine_stream_close(image);
    free(long_diagnostics);
    return 0;
}
