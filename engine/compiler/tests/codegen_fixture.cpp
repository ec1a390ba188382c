#include "engine/compiler/tests/codegen_fixture.h"

#include <cstdio>

#include "engine/compiler/assembler.h"
#include "engine/compiler/codegen.h"
#include "engine/compiler/parser.h"
#include "engine/compiler/scope.h"
#include "engine/compiler/tests/front_end_fixture.h"

static std::string instruction_text(const Instruction* i) {
    char buf[64];
    if (i->opcode == OP_FUNCTION_START) return std::string("function ") + i->name;
    if (i->opcode == OP_LABEL) {
        snprintf(buf, sizeof buf, "L%lld:", (long long)i->integer);
        return buf;
    }
    std::string text = opcode_name(i->opcode);
    switch (i->operand_kind) {
    case OPERAND_INT:
        if (i->opcode == OP_PUSH_CONST) return text + " " + std::to_string(i->integer) + "L";
        return text + " " + std::to_string(i->integer);
    case OPERAND_NAME: return text + " " + i->name;
    case OPERAND_DOUBLE: snprintf(buf, sizeof buf, " %g", i->number); return text + buf;
    case OPERAND_STRING: return text + " '" + literal_ascii(i->text) + "'";
    case OPERAND_REGEX: return text + " /" + literal_ascii(&i->regex->pattern) + "/";
    case OPERAND_LABEL: snprintf(buf, sizeof buf, " L%lld", (long long)i->label->integer); return text + buf;
    default: return text;
    }
}

CodeListing compile_listing(const std::string& source, uint32_t passes, uint32_t flags) {
    CodeListing out;
    FrontEnd fe(source, flags);
    try {
        scope_root_new(&fe.ctx);
        parse_program(&fe.ctx);
        gen_module(&fe.ctx);
        assembler_optimise(&fe.ctx, passes);
        char fault[256];
        if (!assembler_check_stack(&fe.ctx, fault, sizeof fault)) out.stack_fault = fault;
        for (const Instruction* i = fe.ctx.first; i; i = i->next) out.code += instruction_text(i) + "\n";
    } catch (CompileErrorRaised&) {
        out.failed = true;
    }
    out.diagnostics = fe.diagnostics();
    return out;
}
