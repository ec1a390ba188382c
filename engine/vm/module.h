// Compiled-script images ("ZS1b"): loading and running.
//
// Layout: an optional first line starting with "#" (skipped through its line
// feed), the magic "ZS1b", directory entries {type, offset, length} (32-bit
// little-endian; only the type's low byte counts) up to a 0xFFFFFFFF word,
// then the sections: 0 code, 1 constants, 2 function table, 3 debug lines.
// Section contents are big-endian except doubles.
//
// Images are untrusted input: every length is checked against the data,
// the whole constant section is validated before anything is added to the
// pool, and every function is decoded and verified before any is bound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct ScriptVM;

enum ImageSection : uint8_t { SectionCode = 0, SectionConstants = 1, SectionFunctions = 2, SectionDebug = 3 };

enum ConstantKind : uint8_t {
    ConstNull = 1,
    ConstBoolean = 2,
    ConstInteger = 3,
    ConstString = 4,
    ConstDouble = 5,
    ConstIdentifier = 10,
    ConstRegExp = 11,
    ConstNaN = 13,
};

struct ImageSectionData {
    uint8_t type;
    uint32_t length;
    uint8_t* data;  // private copy, one byte longer than length
};

struct CompiledScript {
    uint32_t section_count;
    ImageSectionData* sections;
    uint32_t constant_base;  // first pool index of this module's constants
    bool constants_loaded;   // set by the first run (a base of 0 is a valid base)
};

CompiledScript* module_load_memory(const void* bytes, size_t length);
CompiledScript* module_load_file(FILE* file);
void module_free(CompiledScript* script);
// A host entry: answers 1 when the top-level code ran to its end, 0 when a
// runtime error or an uncaught throw ended it (the message buffer holds it).
int module_run(ScriptVM* vm, CompiledScript* script);
