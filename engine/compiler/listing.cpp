// The assembly listing: the header line, then every function, label and
// instruction of the final list, with the source line each belongs to when
// the source could be read again.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/compiler/assembler.h"

// Turns the instruction list into readable text and writes it to a stream. assembler_write_listing
// walks the list from ctx->first, builds each entry in one reused string with
// listing_instruction_text, and passes it on in a single write. String and regex operands go
// through listing_literal_text, which spells units outside printable ASCII as escapes. When source
// lines are wanted, the whole source is read before the first instruction, so its stream must
// already stand at the start.
void listing_literal_text(const LiteralText* text, std::string& out) {
    for (size_t i = 0; i < text->length; i++) {
        char16_t unit = text->units[i];
        if (unit >= 32 && unit < 127) {
            out += (char)unit;
        } else {
            char escape[8];
            snprintf(escape, sizeof escape, "\\u%04X", (unsigned)unit);
            out += escape;
        }
    }
}

void listing_instruction_text(const Instruction* i, std::string& out) {
    char number[48];
    if (i->opcode == OP_FUNCTION_START) {
        out += std::string("function ") + i->name;
        return;
    }
    if (i->opcode == OP_LABEL) {
        snprintf(number, sizeof number, "L%lld:", (long long)i->integer);
        out += number;
        return;
    }
    out += opcode_name(i->opcode);
    switch (i->operand_kind) {
    case OPERAND_INT:
        // The L suffix sets pushed constants apart from other integer operands.
        snprintf(number, sizeof number, i->opcode == OP_PUSH_CONST ? " %lldL" : " %lld", (long long)i->integer);
        out += number;
        break;
    case OPERAND_NAME: out += std::string(" ") + i->name; break;
    case OPERAND_DOUBLE:
        // Seventeen significant digits keep any two different doubles apart; 0.1 is listed as
        // 0.10000000000000001.
        snprintf(number, sizeof number, " %.17g", i->number);
        out += number;
        break;
    case OPERAND_STRING:
        out += " '";
        listing_literal_text(i->text, out);
        out += "'";
        break;
    case OPERAND_REGEX:
        out += " /";
        listing_literal_text(&i->regex->pattern, out);
        out += "/";
        break;
    case OPERAND_LABEL:
        // Prints the number the label itself is listed under, so a jump to L3 can be matched with
        // the line L3:.
        snprintf(number, sizeof number, " L%lld", (long long)i->label->integer);
        out += number;
        break;
    default: break;
    }
}

// The source text again, line by line (the stream was rewound).
static std::vector<std::string> source_lines(EngineStream* source) {
    // One empty line to begin with, so back() is valid before the first byte and index 0 is the
    // first source line.
    std::vector<std::string> lines(1);
    for (int c; (c = engine_stream_get(source)) != 0;) {
        if (c == '\n')
            lines.emplace_back();
        else if (c != '\r')
            lines.back() += (char)c;
    }
    return lines;
}

bool assembler_write_listing(CompileContext* ctx, EngineStream* out, bool with_source) {
    bool written = engine_stream_print(out, "s", "; -*- asm -*-\r\n") != 0;
    std::vector<std::string> lines;
    if (with_source) lines = source_lines(ctx->source);
    int shown = -1;
    std::string text;
    for (const Instruction* i = ctx->first; i; i = i->next) {
        text.clear();
        // A run of instructions from one line shows it once; returning to an earlier line shows it
        // again. Lines outside the text are skipped.
        if (with_source && i->line != shown && i->line >= 0 && (size_t)i->line < lines.size()) {
            shown = i->line;
            text += "; " + std::to_string(shown) + ": " + lines[shown] + "\r\n";
        }
        if (i->opcode != OP_FUNCTION_START && i->opcode != OP_LABEL) text += "\t";
        listing_instruction_text(i, text);
        text += "\r\n";
        // A failed write is remembered but does not end the loop.
        if (!engine_stream_write(out, text.data(), text.size())) written = false;
    }
    return written;
}
