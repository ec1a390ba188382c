// Writes the instruction list as a compiled-script image: a 56-byte header
// with four directory entries, then the code, constant, function-table and
// debug-line sections. Section contents are big-endian (doubles
// little-endian); header words little-endian.
#include <cstring>
#include <string>
#include <unordered_map>

#include "engine/compiler/assembler.h"

namespace {

// Numbers identifiers and constants in the order of first use; one entry
// per distinct key and kind.
struct ConstantTable {
    // The key is a kind byte followed by the constant's bytes, so the integer 1 and a string with
    // similar bytes get separate entries. All kinds share one number sequence.
    std::unordered_map<std::string, uint32_t> numbers;
    EngineStream* records;
};

} // namespace

// Turns the zero result of a failed stream call into an exception, so the writers below need no
// return codes.
static void check(int ok) {
    if (!ok) throw std::bad_alloc();
}

// Writes the length in bytes, not units, then each unit low byte first: U+20AC goes out as AC 20,
// unlike the big-endian words around it.
static void put_utf16(EngineStream* out, const LiteralText* text) {
    check(engine_stream_print(out, "l", (uint32_t)(text->length * 2)));
    for (size_t i = 0; i < text->length; i++)
        check(engine_stream_print(out, "cc", text->units[i] & 0xFF, text->units[i] >> 8));
}

// The length is passed explicitly, so zero units inside the text stay part of the key.
static std::string utf16_key(const LiteralText* text) {
    return std::string((const char*)text->units, text->length * sizeof(char16_t));
}

// The constant number of a key; a new key also writes its record.
static bool number_of(ConstantTable& table, int kind, const std::string& key, uint32_t* number) {
    std::string full = std::string(1, (char)kind) + key;
    auto found = table.numbers.find(full);
    if (found != table.numbers.end()) {
        *number = found->second;
        return false;
    }
    *number = (uint32_t)table.numbers.size();
    // The size before the insert is the new number: the first three distinct keys get 0, 1 and 2.
    // A caller that gets true must write exactly one record before asking for another number, or
    // the numbers stop matching the order of the records.
    table.numbers.emplace(full, *number);
    return true;
}

static uint32_t identifier_constant(ConstantTable& table, const char* name) {
    uint32_t number;
    if (number_of(table, 10, name, &number)) check(engine_stream_print(table.records, "csc", 10, name, 0));
    return number;
}

static uint32_t value_constant(ConstantTable& table, const Instruction* i) {
    uint32_t number;
    switch (i->operand_kind) {
    case OPERAND_INT:
        // The 64-bit value is split into two words, high one first: 4294967301 is written as 1 and
        // then 5.
        if (number_of(table, 3, std::to_string(i->integer), &number))
            check(engine_stream_print(table.records, "cll", 3, (uint32_t)((uint64_t)i->integer >> 32),
                                      (uint32_t)i->integer));
        return number;
    case OPERAND_DOUBLE:
        // The key is the raw bytes of the double, so 0.0 and -0.0 stay two constants although they
        // compare equal.
        if (number_of(table, 5, std::string((const char*)&i->number, sizeof(double)), &number))
            check(engine_stream_print(table.records, "cd", 5, i->number));
        return number;
    case OPERAND_STRING:
        if (number_of(table, 4, utf16_key(i->text), &number)) {
            check(engine_stream_print(table.records, "c", 4));
            put_utf16(table.records, i->text);
        }
        return number;
    case OPERAND_REGEX: {
        const RegexLiteral* regex = i->regex;
        std::string key = utf16_key(&regex->pattern);
        if (regex->flags & REGEX_GLOBAL) key += 'g';
        if (regex->flags & REGEX_IGNORE_CASE) key += 'i';
        if (regex->flags & REGEX_MULTILINE) key += 'm';
        if (number_of(table, 11, key, &number)) {
            check(engine_stream_print(table.records, "cc", 11, regex->flags));
            put_utf16(table.records, &regex->pattern);
        }
        return number;
    }
    default: return identifier_constant(table, "");
    }
}

// Writes the opcode byte and then an operand whose width depends on the opcode. The bytes written
// must add up to i->size, because jump distances and debug offsets are computed from it.
static void write_instruction(const Instruction* i, ConstantTable& table, EngineStream* code) {
    check(engine_stream_print(code, "c", i->opcode));
    switch (opcode_info(i->opcode).operand) {
    case OPND_NONE: break;
    // Only the low bits are kept here and in the next case: 300 becomes 44 in a byte, and -1
    // becomes 0xFFFF in a half.
    case OPND_BYTE: check(engine_stream_print(code, "c", (int)(i->integer & 0xFF))); break;
    case OPND_HALF: check(engine_stream_print(code, "i", (int)(i->integer & 0xFFFF))); break;
    case OPND_INT: check(engine_stream_print(code, "l", (uint32_t)i->integer)); break;
    case OPND_ATOM: check(engine_stream_print(code, "l", identifier_constant(table, i->name))); break;
    case OPND_CONST: check(engine_stream_print(code, "l", value_constant(table, i))); break;
    // The distance counts from the end of the jump instruction. A 5-byte jump at offset 10 to a
    // label at 40 stores 25; to a label at 0 it stores -15. Offsets of all labels must be final
    // before this runs.
    case OPND_JUMP: check(engine_stream_print(code, "l", i->label->offset - (i->offset + i->size))); break;
    }
}

static EngineStream* memory_stream() {
    EngineStream* stream = engine_stream_open(nullptr, STREAM_WRITE_MEMORY);
    if (!stream) throw std::bad_alloc();
    return stream;
}

// Closes the section streams on every path.
struct SectionStreams {
    EngineStream *code = memory_stream(), *constants = memory_stream(), *functions = memory_stream(),
                 *debug = memory_stream();
    ~SectionStreams() {
        engine_stream_close(code);
        engine_stream_close(constants);
        engine_stream_close(functions);
        engine_stream_close(debug);
    }
};

// One pass over the list fills all sections: writing an instruction can also append a constant
// record, so constants are numbered in the order the code first uses them.
static void write_sections(CompileContext* ctx, SectionStreams& s) {
    bool debug = ctx->flags & COMPILE_DEBUG_INFO;
    ConstantTable table;
    table.records = s.constants;
    check(engine_stream_print(s.functions, "l", 0u)); // the count, filled in below
    if (debug) check(engine_stream_print(s.debug, "cx", 1, strlen(ctx->source_name), ctx->source_name));

    uint32_t function_count = 0;
    // Lines count from 0, so -1 makes the first real instruction write a line record.
    int last_line = -1;
    for (const Instruction* i = ctx->first; i; i = i->next) {
        // A function start adds a table entry holding its code offset but no code bytes; a label,
        // skipped below, leaves nothing in any section.
        if (i->opcode == OP_FUNCTION_START) {
            check(engine_stream_print(s.functions, "scl", i->name, 0, i->offset));
            function_count++;
            continue;
        }
        if (i->opcode == OP_LABEL) continue;
        if (debug && i->line != last_line) {
            // The recorded offset is the end of the instruction that begins the new line, not its
            // start.
            check(engine_stream_print(s.debug, "cll", 2, i->offset + i->size, (uint32_t)i->line));
            last_line = i->line;
        }
        write_instruction(i, table, s.code);
    }
    // The buffer address is taken after the last write to this stream, then the four placeholder
    // bytes are overwritten, high byte first: 258 functions give 0, 0, 1, 2.
    unsigned char* count = (unsigned char*)s.functions->memory.data;
    for (int k = 0; k < 4; k++) count[k] = (unsigned char)(function_count >> (24 - 8 * k));
}

static void put_le32(EngineStream* out, uint32_t value) {
    check(engine_stream_print(out, "cccc", value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF, value >> 24));
}

// The caller owns the returned stream and must close it. The sections are completed first because
// the directory needs their lengths.
EngineStream* assembler_write_image(CompileContext* ctx, uint32_t seed) {
    SectionStreams s;
    write_sections(ctx, s);

    EngineStream* image = memory_stream();
    try {
        EngineStream* sections[4] = {s.code, s.constants, s.functions, s.debug};
        ImageRandom random{seed};
        check(engine_stream_print(image, "s", "ZS1b"));
        // The header is 4 bytes of magic, four entries of 12 bytes and a 4-byte end mark: 4 + 48 +
        // 4 = 56. With 100 bytes of code the constants start at 156.
        uint32_t offset = 56;
        for (uint32_t type = 0; type < 4; type++) {
            uint32_t length = (uint32_t)engine_stream_length(sections[type]);
            // The low byte holds the section type, 0 to 3 in the order of the array above; the
            // upper 24 bits are filled from the seeded generator.
            put_le32(image, (uint32_t)image_random_next(&random) * 256 + type);
            put_le32(image, offset);
            put_le32(image, length);
            offset += length;
        }
        put_le32(image, 0xFFFFFFFFu);
        // The order must match the directory loop, which worked out the offsets from it. Without
        // debug info the last section is empty but keeps its entry.
        for (EngineStream* section : sections)
            check(engine_stream_write(image, engine_stream_bytes(section), engine_stream_length(section)));
    } catch (...) {
        engine_stream_close(image);
        throw;
    }
    return image;
}
