/*
 * Loads compiled script images and runs them. Loading checks the magic, walks the section
 * directory and copies each section into memory owned by the CompiledScript, so the input buffer
 * is not needed afterwards. Running appends the constants to the VM's table the first time,
 * decodes the functions, binds them to globals and then executes .main. The VM's constant count
 * and anonymous counter are shared between modules, which is why constant positions and anonymous
 * names are shifted by a base taken at run time.
 */
#include "engine/vm/module.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "engine/vm/decode.h"
#include "engine/vm/error.h"
#include "engine/vm/function.h"
#include "engine/vm/interp.h"
#include "engine/vm/string.h"
#include "engine/vm/vm.h"

namespace {

const uint8_t kMagic[4] = {'Z', 'S', '1', 'b'};
// Raised for a malformed constant section as well as for a function table that does not fit the
// code.
const char kUnimplemented[] = "Unimplemented Zelph Script bytecode";

uint32_t read_le32(const uint8_t* p) {
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}
uint32_t read_be32(const uint8_t* p) {
    return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3];
}

// Bounds-checked reader over one section.
struct Reader {
    const uint8_t* data;
    size_t length;
    // pos never passes length, because it moves only after a successful check. The subtraction in
    // need therefore cannot wrap.
    size_t pos = 0;
    bool ok = true;

    bool need(size_t n) {
        // Failure is sticky: once a read runs short, later reads fail too and give 0 or null.
        // Callers can thus do several reads and test ok once.
        if (!ok || length - pos < n) ok = false;
        return ok;
    }
    uint8_t byte() { return need(1) ? data[pos++] : 0; }
    uint32_t be32() {
        if (!need(4)) return 0;
        pos += 4;
        return read_be32(data + pos - 4);
    }
    const uint8_t* bytes(size_t n) {
        if (!need(n)) return nullptr;
        pos += n;
        return data + pos - n;
    }
    // A NUL-terminated name inside the section.
    const char* name() {
        if (!ok) return nullptr;
        const void* nul = memchr(data + pos, 0, length - pos);
        if (!nul) {
            ok = false;
            return nullptr;
        }
        const char* s = (const char*)(data + pos);
        // Steps over the terminator as well, so the next read starts right behind the name. The
        // returned pointer refers to the section's own bytes and lives as long as they do.
        pos = (size_t)((const uint8_t*)nul - data) + 1;
        return s;
    }
    bool at_end() const { return pos >= length; }
};

void free_sections(std::vector<ImageSectionData>& sections) {
    for (auto& s : sections) free(s.data);
}

// If several sections share a type, last chooses between the first and the final one. The result
// is null when there is none.
const ImageSectionData* find_section(const CompiledScript* script, uint8_t type, bool last) {
    const ImageSectionData* found = nullptr;
    for (uint32_t i = 0; i < script->section_count; i++) {
        if (script->sections[i].type != type) continue;
        found = &script->sections[i];
        if (!last) break;
    }
    return found;
}

// "@F_<n>" names an anonymous function; answers n.
bool anonymous_number(const char* name, uint32_t* n) {
    // A bare "@F_" without digits is an ordinary name.
    if (strncmp(name, "@F_", 3) != 0 || !name[3]) return false;
    uint64_t v = 0;
    for (const char* p = name + 3; *p; p++) {
        if (*p < '0' || *p > '9') return false;
        v = v * 10 + (uint64_t)(*p - '0');
        // Testing after each digit keeps v small enough that the next multiplication by ten cannot
        // overflow 64 bits. "@F_12" gives 12, while a number above 4294967295 is treated as an
        // ordinary name.
        if (v > 0xFFFFFFFFu) return false;
    }
    *n = (uint32_t)v;
    return true;
}

std::string anonymous_name(uint32_t n) { return "@F_" + std::to_string(n); }

// Checks every record of the constant section without changing anything.
bool constants_valid(const ImageSectionData* section) {
    if (!section) return true;
    Reader r{section->data, section->length};
    while (r.ok && !r.at_end()) {
        switch (r.byte()) {
        case ConstNull: case ConstNaN: break;
        case ConstBoolean: r.bytes(1); break;
        case ConstInteger: case ConstDouble: r.bytes(8); break;
        case ConstString: {
            uint32_t n = r.be32();
            // The count is in bytes and the text is UTF-16, so an odd count cannot be right.
            if (n % 2) return false;
            r.bytes(n);
            break;
        }
        case ConstIdentifier: r.name(); break;
        case ConstRegExp: {
            r.byte();
            uint32_t n = r.be32();
            if (n % 2) return false;
            r.bytes(n);
            break;
        }
        default: return false;
        }
    }
    return r.ok;
}

// Assembles each unit from its low and high byte, so the result does not depend on the byte order
// of the machine. The block has one extra unit for the terminator and belongs to the caller.
char16_t* copy_utf16le(ScriptVM* vm, const uint8_t* bytes, uint32_t units) {
    char16_t* text = (char16_t*)vm_malloc(vm, (size_t)units * sizeof(char16_t) + sizeof(char16_t));
    for (uint32_t i = 0; i < units; i++) text[i] = (char16_t)(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    text[units] = 0;
    return text;
}

// Appends one VM constant per record, in file order, because code reaches constants by position
// from the module's base. Skipping a record would shift those after it.
void append_constants(ScriptVM* vm, const ImageSectionData* section, uint32_t anonymous_base) {
    if (!section) return;
    Reader r{section->data, section->length};
    while (!r.at_end()) {
        ScriptValue v = value_null();
        switch (r.byte()) {
        case ConstNull: v = value_null(); break;
        case ConstNaN: v = value_nan(); break;
        case ConstBoolean: v = value_bool(r.byte() != 0); break;
        case ConstInteger: {
            const uint8_t* b = r.bytes(8);
            // Integers are stored with the high byte first, unlike doubles below: seven bytes of
            // which the last is 1, followed by a zero byte, give 256.
            v = value_int((int64_t)(((uint64_t)read_be32(b) << 32) | read_be32(b + 4)));
            break;
        }
        case ConstDouble: {
            const uint8_t* b = r.bytes(8);
            uint64_t bits = (uint64_t)read_le32(b) | ((uint64_t)read_le32(b + 4) << 32);
            double d;
            // Copying the bits with memcpy avoids reading an integer object through a double
            // pointer, which the language does not allow.
            memcpy(&d, &bits, sizeof d);
            v = value_double(d);
            break;
        }
        case ConstString: {
            // The record holds a byte count, so 6 bytes make 3 units.
            uint32_t units = r.be32() / 2;
            const uint8_t* b = r.bytes((size_t)units * 2);
            // Constant texts are private native copies, freed with the context.
            char16_t* text = copy_utf16le(vm, b, units);
            try {
                string_make_static(&v, vm, text, units);
                vm_constant_append(vm, v);
            } catch (...) {
                free(text);
                throw;
            }
            // The string was already appended inside the try block; falling through to the shared
            // append would add it twice.
            continue;
        }
        case ConstIdentifier: {
            const char* name = r.name();
            uint32_t n;
            // Identifiers that name anonymous functions are shifted by the same base as the
            // bindings in run_module. With base 5, "@F_2" becomes "@F_7" in both places; if they
            // differed, the code would look up the wrong global.
            if (anonymous_number(name, &n)) v = value_atom(atom_intern(vm, anonymous_name(n + anonymous_base).c_str()));
            else v = value_atom(atom_intern(vm, name));
            break;
        }
        case ConstRegExp: {
            uint32_t flags = r.byte();
            uint32_t units = r.be32() / 2;
            const uint8_t* b = r.bytes((size_t)units * 2);
            // The extra element stays zero and so terminates the pattern.
            std::vector<char16_t> pattern(units + 1);
            for (uint32_t i = 0; i < units; i++) pattern[i] = (char16_t)(b[2 * i] | (b[2 * i + 1] << 8));
            // Without a regexp factory, or when it refuses the pattern, null takes the slot so
            // that later constants keep their positions.
            if (!vm->make_regexp || !vm->make_regexp(vm, pattern.data(), units, flags, &v)) v = value_null();
            break;
        }
        }
        vm_constant_append(vm, v);
    }
}

struct FunctionEntry {
    const char* name;
    uint32_t start;
};

// The function table with a final entry at the code's end; false when the
// table does not describe the code.
bool read_function_table(const ImageSectionData* section, uint32_t code_length, std::vector<FunctionEntry>* out) {
    if (!section) return true;
    Reader r{section->data, section->length};
    uint32_t count = r.be32();
    // An entry takes more than one byte, so a count above the section's length must be false.
    // Rejecting it here avoids a long loop over a corrupt table.
    if (!r.ok || count > section->length) return false;
    uint32_t previous = 0;
    for (uint32_t i = 0; i < count; i++) {
        const char* name = r.name();
        uint32_t start = r.be32();
        // Starts may repeat but not go back, which keeps each function's length from becoming
        // negative. A start equal to the code length is allowed and gives an empty function.
        if (!r.ok || start < previous || start > code_length) return false;
        out->push_back(FunctionEntry{name, start});
        previous = start;
    }
    // The end entry lets each function finish where the next one starts: starts 0 and 40 in 100
    // bytes of code give 0 to 40 and 40 to 100. Its null name must never be bound, so loops over
    // functions stop before it.
    out->push_back(FunctionEntry{nullptr, code_length});
    return true;
}

int run_module(ScriptVM* vm, CompiledScript* script) {
    const ImageSectionData* constants = find_section(script, SectionConstants, false);
    // Taken before the counter moves below, so that constants and function bindings of this run
    // use one base.
    uint32_t anonymous_base = vm->anonymous_counter;
    if (!script->constants_loaded) {
        if (!constants_valid(constants)) {
            vm_trace(vm, kUnimplemented);
            vm_raise_message(vm, kUnimplemented);
        }
        // The module's first constant will land at this position in the VM's table. It is kept in
        // the script because later runs skip the append but still need it for decoding.
        script->constant_base = vm->constant_count;
        script->constants_loaded = true;
        append_constants(vm, constants, anonymous_base);
    }
    const ImageSectionData* code = find_section(script, SectionCode, false);
    uint32_t code_length = code ? code->length : 0;
    std::vector<FunctionEntry> table;
    if (!read_function_table(find_section(script, SectionFunctions, false), code_length, &table))
        vm_raise_message(vm, kUnimplemented);
    const ImageSectionData* debug = find_section(script, SectionDebug, true);

    // Decode everything first, so that a bad function binds nothing.
    std::vector<FunctionCode*> decoded;
    std::vector<ScriptValue> holders;  // keeps decoded code reachable meanwhile
    TemporaryRoots roots(vm);
    // roots stores the addresses of elements, so the vector must not reallocate while it is
    // filled. Without this reserve, a later push_back could leave earlier roots pointing at freed
    // memory.
    holders.reserve(table.size());
    // Written as i + 1 < size so that an empty table, which results from a missing function
    // section, does not wrap around.
    for (size_t i = 0; i + 1 < table.size(); i++) {
        uint32_t start = table[i].start, end = table[i + 1].start;
        FunctionCode* f = vm_decode_code(vm, code ? code->data + start : nullptr, end - start, script->constant_base,
                                         debug && debug->length ? debug->data : nullptr, debug ? debug->length : 0,
                                         start);
        f->name = vm_strdup(vm, table[i].name);
        holders.push_back(value_function(function_new(vm, f)));
        roots.add(&holders.back());
        decoded.push_back(f);
    }
    FunctionCode* main_code = nullptr;
    for (size_t i = 0; i < decoded.size(); i++) {
        const char* name = table[i].name;
        if (strcmp(name, ".main") == 0) {
            main_code = decoded[i];
            // The main function is not bound to a global; it is only run at the end.
            continue;
        }
        uint32_t n;
        std::string bound = name;
        if (anonymous_number(name, &n)) {
            bound = anonymous_name(anonymous_base + n);
            // Moves the counter once per anonymous function, so the next module starts after these
            // names: three functions from base 5 take 5 to 7 if numbered from 0, and leave 8.
            vm->anonymous_counter++;
        }
        vm_global(vm, bound.c_str()) = holders[i];
    }
    // A module without .main still has its functions bound and counts as a success.
    if (!main_code) return 1;
    // The single cell is the argument count itself, so main starts with no arguments.
    ScriptValue args[1] = {value_int(0)};
    return vm_execute(vm, nullptr, main_code, 1, args);
}

}  // namespace

static CompiledScript* load_after_hash_line(const uint8_t* data, size_t length) {
    // Eight bytes are the smallest image: the magic and the end mark of an empty directory.
    if (length < 8 || memcmp(data, kMagic, 4) != 0) return nullptr;
    std::vector<ImageSectionData> sections;
    size_t pos = 4;
    for (;;) {
        if (length - pos < 4) {
            free_sections(sections);
            return nullptr;
        }
        uint32_t type = read_le32(data + pos);
        // The end mark is a lone type word without offset and size, which is why 4 bytes are
        // checked before it and 12 only for a real entry.
        if (type == 0xFFFFFFFFu) break;
        if (length - pos < 12) {
            free_sections(sections);
            return nullptr;
        }
        uint64_t offset = read_le32(data + pos + 4), size = read_le32(data + pos + 8);
        pos += 12;
        // Comparing size with what remains after offset avoids adding the two. Offsets count from
        // the magic, so a skipped hash line does not shift them.
        if (offset > length || size > length - offset) {
            free_sections(sections);
            return nullptr;
        }
        // The extra byte keeps the request above zero for an empty section, so null can only mean
        // failure, and it holds a terminating zero that is not counted in the section's length.
        uint8_t* copy = (uint8_t*)malloc((size_t)size + 1);
        if (!copy) {
            free_sections(sections);
            return nullptr;
        }
        memcpy(copy, data + offset, (size_t)size);
        copy[size] = 0;
        try {
            sections.push_back(ImageSectionData{(uint8_t)type, (uint32_t)size, copy});
        } catch (const std::bad_alloc&) {
            // This copy is not in the vector yet, so free_sections would miss it.
            free(copy);
            free_sections(sections);
            return nullptr;
        }
    }
    CompiledScript* script = (CompiledScript*)calloc(1, sizeof(CompiledScript));
    // One spare element avoids a zero-sized request when there are no sections, for which calloc
    // may return null.
    ImageSectionData* array = (ImageSectionData*)calloc(sections.size() + 1, sizeof(ImageSectionData));
    if (!script || !array) {
        free(script);
        free(array);
        free_sections(sections);
        return nullptr;
    }
    if (!sections.empty()) memcpy(array, sections.data(), sections.size() * sizeof(ImageSectionData));
    script->section_count = (uint32_t)sections.size();
    // From here on the script owns the section copies, and module_free releases them.
    script->sections = array;
    return script;
}

CompiledScript* module_load_memory(const void* bytes, size_t length) {
    const uint8_t* data = (const uint8_t*)bytes;
    if (!data) return nullptr;
    if (length > 0 && data[0] == '#') {
        const void* lf = memchr(data, '\n', length);
        // A hash line that never ends leaves no image behind it.
        if (!lf) return nullptr;
        // Skips the line feed too, so the magic must be the very next byte.
        size_t skip = (size_t)((const uint8_t*)lf - data) + 1;
        data += skip;
        length -= skip;
    }
    return load_after_hash_line(data, length);
}

// Exhausted memory while reading is a failed load, as the loader's other
// failures are: nothing escapes to the caller.
CompiledScript* module_load_file(FILE* file) {
    std::vector<uint8_t> data;
    uint8_t buffer[4096];
    size_t n;
    try {
        while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) {
            // Limits the total before the buffer grows, so an endless stream cannot exhaust
            // memory.
            if (data.size() + n > kHeapMaxRequest) return nullptr;
            data.insert(data.end(), buffer, buffer + n);
        }
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // fread gives 0 for both end of file and a read error; without this test a partly read file
    // would be loaded as if complete. The file stays open for the caller to close.
    if (ferror(file)) return nullptr;
    return module_load_memory(data.data(), data.size());
}

// Accepts null and frees the section data before the array that points to it.
void module_free(CompiledScript* script) {
    if (!script) return;
    for (uint32_t i = 0; i < script->section_count; i++) free(script->sections[i].data);
    free(script->sections);
    free(script);
}

int module_run(ScriptVM* vm, CompiledScript* script) {
    if (!script) return 0;
    // Runs the module inside the VM's host entry wrapper rather than calling run_module directly,
    // since decoding and execution can raise script errors.
    return vm_host_entry(vm, true, true, [&] { return run_module(vm, script); });
}
