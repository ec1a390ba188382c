// The global functions encodeURI, encodeURIComponent, decodeURI and
// decodeURIComponent over uri_codec.
#include <new>

#include "engine/corelib/corelib.h"
#include "engine/corelib/uri_codec.h"
#include "engine/vm/class.h"
#include "engine/vm/convert.h"
#include "engine/vm/error.h"
#include "engine/vm/string.h"

// Exposes the four URI functions to scripts by pairing one codec operation with one kind and
// sending each pair through a shared routine. That routine converts the first argument to a
// string, runs the operation into a temporary buffer and copies the buffer into a script string
// only on success. Registration binds each entry point to its global name.
typedef UriStatus (*UriOperation)(const char16_t*, size_t, UriKind, std::u16string*);

static void uri_call(ScriptVM* vm, ScriptValue* args, ScriptValue* result, UriOperation operation, UriKind kind)
{
    *result = value_undefined();
    // args[1] is read only when an argument was passed; without one the result stays undefined.
    if (proc_arg_count(args) == 0) return;
    ScriptValue text;
    value_to_string(vm, args[1], &text);
    std::u16string out;
    UriStatus status;
    // The output string grows through the C++ allocator, so its failure is turned into the VM's
    // own out-of-memory error here.
    try {
        status = operation(text.u.s->text, text.u.s->length, kind, &out);
    } catch (const std::bad_alloc&) {
        vm_raise_out_of_memory(vm);
    }
    // The explicit size carries embedded NUL units through. On either failure the result stays
    // undefined, and URI_MALFORMED leaves no trace line.
    if (status == URI_OK) string_make_copy(result, (uint32_t)out.size(), vm, out.data());
    else if (status == URI_INVALID) vm_trace(vm, "Invalid URI string");
}

void encodeURI_call(ScriptVM* vm, ClassDescriptor*, void*, ScriptValue* result, ScriptValue* args)
{
    uri_call(vm, args, result, uri_encode, URI_WHOLE);
}

void encodeURIComponent_call(ScriptVM* vm, ClassDescriptor*, void*, ScriptValue* result, ScriptValue* args)
{
    uri_call(vm, args, result, uri_encode, URI_COMPONENT);
}

void decodeURI_call(ScriptVM* vm, ClassDescriptor*, void*, ScriptValue* result, ScriptValue* args)
{
    uri_call(vm, args, result, uri_decode, URI_WHOLE);
}

void decodeURIComponent_call(ScriptVM* vm, ClassDescriptor*, void*, ScriptValue* result, ScriptValue* args)
{
    uri_call(vm, args, result, uri_decode, URI_COMPONENT);
}

static void bind_function(ScriptVM* vm, const char* name, ClassCallProc call)
{
    // Each function gets a class descriptor of its own, since the call handler is stored in it.
    ClassDescriptor* cls = class_define(vm);
    cls->call = call;
    class_bind_global(vm, cls, name);
}

void UriGlobals_Register(ScriptVM* vm)
{
    bind_function(vm, "decodeURI", decodeURI_call);
    bind_function(vm, "encodeURI", encodeURI_call);
    bind_function(vm, "decodeURIComponent", decodeURIComponent_call);
    bind_function(vm, "encodeURIComponent", encodeURIComponent_call);
}
