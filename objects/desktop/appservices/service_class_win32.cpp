/*
 * Builds the classes behind the service globals and calls their script handlers.
 * ServiceClass_Define attaches a data block to the class, and the call, construct and free
 * procedures find the global's name and the end callback there. CallServiceHandler works
 * separately from that block and needs only the interpreter and the global's name.
 */
#include "objects/desktop/appservices/service_class.h"
#include "objects/desktop/script_call_scope.h"

#include "engine/corelib/class_support.h"

namespace {

void Service_call(ScriptVM* vm, ClassDescriptor* cls, void*, ScriptValue* result, ScriptValue*)
{
    class_object_of(vm, cls, static_cast<ServiceClassData*>(cls->class_data)->global, result);
}

void Service_construct(ScriptVM* vm, ClassDescriptor* cls, ScriptValue*, ScriptValue* result)
{
    class_object_of(vm, cls, static_cast<ServiceClassData*>(cls->class_data)->global, result);
}

void ServiceClassData_Free(void* block)
{
    auto* data = static_cast<ServiceClassData*>(block);
    // The callback runs first because its interpreter pointer is read from the block freed next.
    if (data->on_end) data->on_end(data->vm);
    vm_free(data);
}

}  // namespace

ClassDescriptor* ServiceClass_Define(ScriptVM* vm, const char* global, const char* const* names, int count,
                                     void (*on_end)(ScriptVM* vm))
{
    ClassDescriptor* cls = class_define(vm);
    auto* data = static_cast<ServiceClassData*>(vm_calloc(vm, 1, sizeof(ServiceClassData)));
    // Names beyond kServiceMaxMembers are ignored, and unused slots stay zero from vm_calloc.
    for (int i = 0; i < count && i < kServiceMaxMembers; ++i) data->atoms[i] = atom_intern(vm, names[i]);
    // Only the pointer is kept, so the name has to outlive the class; a string literal does.
    data->global = global;
    data->vm = vm;
    data->on_end = on_end;
    cls->class_data = data;
    cls->free_class_data = ServiceClassData_Free;
    cls->call = Service_call;
    cls->construct = Service_construct;
    class_bind_global(vm, cls, global);
    return cls;
}

bool CallServiceHandler(ScriptVM* vm, const char* global, const ScriptValue& handler, HandlerBuild build,
                        ScriptValue* result)
{
    // Set before the call so that a failed one leaves a defined value behind.
    if (result) *result = value_undefined();
    ScriptCallScope running;
    return CallScriptHandler(
        vm, handler,
        [&](HandlerCall& call) {
            // The global is looked up at each call, and this is set before build adds the
            // arguments.
            call.self = vm_global(vm, global);
            if (build) build(call);
        },
        [&](HandlerCall&, const ScriptValue& answer) {
            if (result) *result = answer;
        });
}
