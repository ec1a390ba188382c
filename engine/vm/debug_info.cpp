/*
 * Maps a word-code position back to its function by testing whether it lies inside the words of
 * function values found in the globals, then in the live stack cells; both public lookups go
 * through that one search.
 */
#include "engine/vm/debug_info.h"

#include "engine/vm/function.h"
#include "engine/vm/vm.h"

static bool contains(const FunctionCode* code, const uint32_t* position) {
    return code && code->words && position >= code->words && position < code->words + code->word_count;
}

static const FunctionCode* function_at(ScriptVM* vm, const uint32_t* position) {
    if (!position) return nullptr;
    for (uint32_t i = 0; i < vm->atom_count; i++) {
        const ScriptValue& v = vm->globals[i];
        if (v.tag == TagFunction && contains(v.u.f->code, position)) return v.u.f->code;
    }
    for (const ScriptValue* cell = vm->sp + 1; cell < vm->stack_base + vm->stack_cells; cell++)
        if (cell->tag == TagFunction && contains(cell->u.f->code, position)) return cell->u.f->code;
    return nullptr;
}

const char* vm_function_name_at(ScriptVM* vm, const uint32_t* position) {
    const FunctionCode* code = function_at(vm, position);
    return code && code->name ? code->name : ".main";
}

const char* vm_source_line(ScriptVM* vm, uint32_t* line) {
    const FunctionCode* code = function_at(vm, vm->resume_position);
    if (!code || !code->file_name) return nullptr;
    *line = 0;
    for (uint32_t i = 0; i < code->line_count; i++)
        if (code->lines[i].address <= vm->resume_position) *line = code->lines[i].line;
    return code->file_name;
}
