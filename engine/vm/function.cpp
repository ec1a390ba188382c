/*
 * Function values are small script-heap records whose property object is made on first request,
 * while the buffers of their code records are released with free by a finalizer.
 */
#include "engine/vm/function.h"

#include <cstdlib>

#include "engine/vm/object.h"
#include "engine/vm/vm.h"

ScriptFunction* function_new(ScriptVM* vm, FunctionCode* code) {
    ScriptFunction* f = (ScriptFunction*)heap_alloc(vm, sizeof(ScriptFunction));
    f->code = code;
    f->properties = nullptr;
    return f;
}

void function_code_finalize(void* record) {
    FunctionCode* code = (FunctionCode*)record;
    free(code->name);
    free(code->words);
    free(code->file_name);
    free(code->lines);
    code->name = code->file_name = nullptr;
    code->words = nullptr;
    code->lines = nullptr;
}

ScriptObject* function_properties(ScriptVM* vm, ScriptFunction* f, ScriptObject* proto) {
    // Once the object exists, proto is ignored.
    if (!f->properties) f->properties = object_new_with_proto(vm, proto);
    return f->properties;
}
