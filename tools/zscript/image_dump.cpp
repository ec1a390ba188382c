/*
 * Turns a compiled-script image into text. The module loader splits the bytes into sections;
 * image_dump lists them all, then hands the first section of each known type to its own dump
 * function. Those walk the records through a SectionReader, whose failure flag ends their loops
 * and adds a closing note, so a section cut short still shows what came before the break. Function
 * listings need two sections: the table gives names and starts, the code section the bytes.
 */
#include "tools/zscript/image_dump.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/vm/module.h"
#include "engine/vm/opcodes.h"

namespace {

// Bounded big-endian reader over one section; reading past the end marks the
// reader as failed instead of reading beyond the data.
struct SectionReader {
    const uint8_t* data;
    size_t length;
    size_t pos = 0;
    bool failed = false;

    // Keeps pos <= length, so the subtraction cannot wrap, and a huge n cannot overflow as pos + n
    // could. Once set, failed stays set, and every later read through here yields 0 without
    // moving.
    bool has(size_t n) {
        if (length - pos < n) failed = true;
        return !failed;
    }
    uint32_t u8() { return has(1) ? data[pos++] : 0; }
    uint32_t u32() {
        if (!has(4)) return 0;
        uint32_t v = uint32_t(data[pos]) << 24 | uint32_t(data[pos + 1]) << 16 | uint32_t(data[pos + 2]) << 8 | data[pos + 3];
        pos += 4;
        return v;
    }
    std::string name() {  // NUL-terminated
        // The terminator must lie inside the section before the bytes are treated as a C string.
        const void* end = pos < length ? std::memchr(data + pos, 0, length - pos) : nullptr;
        if (!end) {
            failed = true;
            return {};
        }
        std::string text(reinterpret_cast<const char*>(data + pos));
        pos += text.size() + 1;
        return text;
    }
};

void appendf(std::string* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void appendf(std::string* out, const char* format, ...)
{
    // One call adds at most 511 characters; the disassembly is appended directly instead.
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    *out += line;
}

// UTF-16LE text shown as ASCII with \u escapes for everything else.
std::string utf16_text(const uint8_t* bytes, size_t units)
{
    std::string text;
    for (size_t i = 0; i < units; ++i) {
        unsigned unit = bytes[2 * i] | bytes[2 * i + 1] << 8;
        if (unit >= 0x20 && unit < 0x7f && unit != '"' && unit != '\\') text += char(unit);
        else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", unit);
            text += escape;
        }
    }
    return text;
}

void dump_constants(const ImageSectionData& section, std::string* out)
{
    SectionReader in{section.data, section.length};
    for (unsigned index = 0; in.pos < in.length && !in.failed; ++index) {
        unsigned kind = in.u8();
        appendf(out, "  %4u  ", index);
        switch (kind) {
        case ConstNull: *out += "null\n"; break;
        case ConstBoolean: *out += in.u8() ? "true\n" : "false\n"; break;
        case ConstNaN: *out += "NaN\n"; break;
        case ConstInteger: {
            // The high half is read in its own statement because the operands of | have no fixed
            // evaluation order.
            uint64_t high = in.u32();
            uint64_t value = high << 32 | in.u32();
            appendf(out, "integer %lld\n", (long long)(int64_t)value);
            break;
        }
        case ConstDouble: {
            double value = 0;
            // Copied as stored, in the host's byte order, unlike the big-endian integers.
            if (in.has(8)) std::memcpy(&value, in.data + in.pos, 8), in.pos += 8;
            appendf(out, "double %.17g\n", value);
            break;
        }
        case ConstString:
        case ConstRegExp: {
            unsigned flags = kind == ConstRegExp ? in.u8() : 0;
            // The length counts bytes, two per UTF-16 unit. If it overruns the section, has() sets
            // failed, which ends the loop after this break.
            uint32_t bytes = in.u32();
            if (!in.has(bytes)) break;
            std::string text = utf16_text(in.data + in.pos, bytes / 2);
            in.pos += bytes;
            if (kind == ConstString) appendf(out, "string \"%s\"\n", text.c_str());
            else appendf(out, "regexp /%s/%s%s%s\n", text.c_str(), flags & 1 ? "g" : "", flags & 2 ? "i" : "", flags & 4 ? "m" : "");
            break;
        }
        case ConstIdentifier: appendf(out, "identifier %s\n", in.name().c_str()); break;
        // Without knowing the kind, the record's size is unknown too, so the next one cannot be
        // found.
        default: appendf(out, "unknown kind %u: listing stops\n", kind); return;
        }
    }
    if (in.failed) *out += "  (constant section ends inside a record)\n";
}

struct FunctionEntry {
    std::string name;
    uint32_t start;
};

void dump_functions(const ImageSectionData& table, const ImageSectionData* code, std::string* out)
{
    SectionReader in{table.data, table.length};
    uint32_t count = in.u32();
    std::vector<FunctionEntry> functions;
    // A count larger than the table stops at the first incomplete entry, which is not kept.
    for (uint32_t i = 0; i < count && !in.failed; ++i) {
        std::string name = in.name();
        uint32_t start = in.u32();
        if (!in.failed) functions.push_back({name, start});
    }
    if (in.failed) *out += "  (function table ends inside an entry)\n";
    uint32_t code_length = code ? code->length : 0;
    for (size_t i = 0; i < functions.size(); ++i) {
        uint32_t start = functions[i].start;
        // Only starts are stored, so a function ends where the next begins and the last at the end
        // of the code. Starts 0 and 40 in 100 bytes of code give 0..40 and 40..100. This relies on
        // entries sorted by start; one that is out of order fails the check below.
        uint32_t end = i + 1 < functions.size() ? functions[i + 1].start : code_length;
        appendf(out, "\nfunction %s (code %u..%u)\n", functions[i].name.c_str(), start, end);
        if (!code || start > end || end > code_length) {
            *out += "  (range outside the code section)\n";
            continue;
        }
        std::string listing;
        opcode_disassemble(code->data + start, end - start, listing);
        *out += listing;
    }
}

void dump_debug(const ImageSectionData& section, std::string* out)
{
    SectionReader in{section.data, section.length};
    while (in.pos < in.length && !in.failed) {
        unsigned kind = in.u8();
        if (kind == 1) {
            uint32_t length = in.u32();
            if (!in.has(length)) break;
            // The file name has a length and no terminator, hence the explicit precision.
            appendf(out, "  file %.*s\n", int(length), reinterpret_cast<const char*>(in.data + in.pos));
            in.pos += length;
        } else if (kind == 2) {
            uint32_t offset = in.u32();
            uint32_t line = in.u32();
            appendf(out, "  code %u: line %u\n", offset, line);
        } else {
            appendf(out, "  unknown record kind %u: listing stops\n", kind);
            return;
        }
    }
    if (in.failed) *out += "  (debug section ends inside a record)\n";
}

const char* section_name(unsigned type)
{
    static const char* const names[] = {"code", "constants", "functions", "debug lines"};
    return type < 4 ? names[type] : "unknown";
}

}  // namespace

// Success appends to out, while a failed load replaces its content.
bool image_dump(const void* bytes, size_t length, std::string* out)
{
    CompiledScript* script = module_load_memory(bytes, length);
    if (!script) {
        *out = "not a compiled-script image (or a damaged one)\n";
        return false;
    }
    const ImageSectionData* by_type[4] = {};
    *out += "sections:\n";
    for (uint32_t i = 0; i < script->section_count; ++i) {
        const ImageSectionData& section = script->sections[i];
        appendf(out, "  %u %-11s %u bytes\n", section.type, section_name(section.type), section.length);
        // The first section of a type wins; duplicates and types from 4 up appear only in the
        // section list.
        if (section.type < 4 && !by_type[section.type]) by_type[section.type] = &section;
    }
    if (by_type[SectionConstants]) *out += "\nconstants:\n", dump_constants(*by_type[SectionConstants], out);
    if (by_type[SectionFunctions]) dump_functions(*by_type[SectionFunctions], by_type[SectionCode], out);
    if (by_type[SectionDebug] && by_type[SectionDebug]->length) *out += "\ndebug lines:\n", dump_debug(*by_type[SectionDebug], out);
    // by_type points into the script, so it is freed only after the last dump.
    module_free(script);
    return true;
}
