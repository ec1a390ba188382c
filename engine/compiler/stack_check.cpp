// A checker of the generated code's stack discipline, run over the final
// instruction list in debug builds and by the tests: a fault here means the
// code generator would unbalance the interpreter's stack.
#include <cstdio>
#include <unordered_map>
#include <vector>

#include "engine/compiler/assembler.h"

namespace {

struct PathStart {
    const Instruction* at;
    int depth;
};

// Follows the paths through one function from a list of pending starts, noting the stack depth
// before each instruction it reaches. Code that no path reaches is not checked.
struct FunctionCheck {
    const char* function;
    const Instruction* end;
    std::unordered_map<const Instruction*, int> depth_at;
    std::vector<PathStart> pending;
    char* fault;
    size_t fault_size;

    bool fail(const Instruction* i, const char* what, int depth) {
        snprintf(fault, fault_size, "%s: %s at %s (line %d, depth %d)", function, what,
                 i ? (i->opcode == OP_LABEL ? "label" : opcode_name(i->opcode)) : "end", i ? i->line : -1, depth);
        return false;
    }

    // Walks one path until it ends or meets code already seen.
    bool walk(const Instruction* i, int depth) {
        for (; i != end; i = i->next) {
            auto seen = depth_at.find(i);
            // Code already seen ends the path, which is also what stops the walk in a loop. It
            // must be reached at the same depth as before.
            if (seen != depth_at.end())
                return seen->second == depth || fail(i, "paths meet with different depths", depth);
            depth_at[i] = depth;
            if (!opcode_is_valid(i->opcode)) continue; // labels
            const OpcodeInfo& info = opcode_info(i->opcode);
            if (info.flow == FLOW_END)
                return depth >= 1 || i->opcode == OP_THROW_TOP || fail(i, "nothing to return", depth);
            // Tested apart from the net effect, which can hide an underflow: an instruction that
            // reads two cells and leaves one has effect -1, so depth 1 would become a
            // harmless-looking 0.
            if (depth < instruction_cells_read(i)) return fail(i, "stack underflow", depth);
            depth += i->stack_effect;
            // The target waits in pending while this walk goes on with the fall-through path.
            if (info.flow == FLOW_BRANCH) pending.push_back({i->label, depth});
            if (info.flow == FLOW_HANDLER) pending.push_back({i->label, depth + 1}); // the thrown value
            if (info.flow == FLOW_GOTO) {
                pending.push_back({i->label, depth});
                return true;
            }
        }
        // Running off the end is allowed when a result is left, as for 1 + 2 in .main, which ends
        // at depth 1.
        return depth >= 1 || fail(nullptr, "no result at the end", depth);
    }

    bool run(const Instruction* first) {
        pending.push_back({first, 0});
        while (!pending.empty()) {
            PathStart start = pending.back();
            pending.pop_back();
            if (!walk(start.at, start.depth)) return false;
        }
        return true;
    }
};

} // namespace

bool assembler_check_stack(CompileContext* ctx, char* fault, size_t fault_size) {
    for (const Instruction* marker = ctx->first; marker;) {
        // A function's code runs up to the next OP_FUNCTION_START, which begins the next check at
        // depth 0.
        const Instruction* end = marker->next;
        while (end && end->opcode != OP_FUNCTION_START) end = end->next;
        FunctionCheck check{marker->opcode == OP_FUNCTION_START ? marker->name : "?", end, {}, {}, fault, fault_size};
        if (!check.run(marker)) return false;
        marker = end;
    }
    return true;
}
