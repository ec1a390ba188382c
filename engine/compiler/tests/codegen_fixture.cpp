/*
 * Runs a source text through parser, code generator, optimiser and stack check, then lists the
 * instructions that remain. The root scope is made first, ahead of parsing and generation.
 */
#include "engine/compiler/tests/codegen_fixture.h"

#include <cstdio>

#include "engine/compiler/assembler.h"
#include "engine/compiler/codegen.h"
#include "engine/compiler/parser.h"
#include "engine/compiler/scope.h"
#include "engine/compiler/tests/front_end_fixture.h"

static std::string instruction_text(const Instruction* i) {
    std::string text;
    listing_instruction_text(i, text);
    return text;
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
    // Read after the try block, so a compilation that raised an error still reports its messages;
    // its listing stays empty.
    out.diagnostics = fe.diagnostics();
    return out;
}
