// The Function class: function values' toString and valueOf, and
// `new Function(p1, ..., pn, body)`, which compiles its text at run time.
#include <cstdio>
#include <string>

#include "engine/compiler/compiler.h"
#include "engine/corelib/class_support.h"
#include "engine/corelib/corelib.h"
#include "engine/vm/convert.h"
#include "engine/vm/module.h"

static int Function_method(ScriptVM* vm, ClassDescriptor* cls, void* instance, uint32_t atom, ScriptValue* result,
                           ScriptValue*)
{
    const ScriptValue* self = (const ScriptValue*)instance;
    if (atom == vm->atom_to_string) {
        value_static_ascii(vm, result, u"[object Function]");
        return 1;
    }
    if (atom == vm->atom_value_of) {
        if (self) *result = *self;
        else class_object_of(vm, cls, "Function", result);
        return 1;
    }
    return 0;
}

// "function (a, b) {body}" from the arguments: the string arguments before
// the last are the parameter names, the last one (when a string) the body.
static std::string function_source(ScriptVM* vm, ScriptValue* args)
{
    int64_t n = proc_arg_count(args);
    std::string source = "function (";
    bool first = true;
    for (int64_t k = 1; k < n; ++k) {
        if (args[k].tag != TagString) continue;
        char* name = string_to_ansi(vm, args[k]);
        if (!first) source += ", ";
        source += name;
        vm_free(name);
        first = false;
    }
    source += ") {";
    if (n > 0 && args[n].tag == TagString) {
        char* body = string_to_ansi(vm, args[n]);
        source += body;
        vm_free(body);
    }
    source += "}";
    return source;
}

// Compiles and runs the text; the function it defined is the anonymous
// function numbered from the counter as it stood before the compile.
static void Function_construct(ScriptVM* vm, ClassDescriptor*, ScriptValue* args, ScriptValue* result)
{
    *result = value_null();
    std::string source;
    with_native_memory(vm, [&] { source = function_source(vm, args); });
    uint32_t number = vm->anonymous_counter;
    EngineStream* image = compile_source_text(vm, source.c_str(), 0, nullptr, nullptr);
    if (!image) return;
    CompiledScript* script = module_load_memory(engine_stream_bytes(image), engine_stream_length(image));
    engine_stream_close(image);
    if (!script) return;
    int ran = module_run(vm, script);
    module_free(script);
    if (!ran) return;
    char name[32];
    snprintf(name, sizeof name, "@F_%u", number);
    *result = vm_global(vm, name);
}

void Function_Register(ScriptVM* vm)
{
    ClassDescriptor* cls = class_define(vm);
    cls->method = Function_method;
    cls->property = vm_default_property;
    cls->construct = Function_construct;
    class_bind_global(vm, cls, "Function");
    class_set_type(vm, cls, TagFunction);
}
