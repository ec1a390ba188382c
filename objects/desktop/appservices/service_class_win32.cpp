#include "objects/desktop/appservices/service_class.h"

#include "engine/corelib/class_support.h"
#include "engine/vm/calls.h"
#include "engine/vm/error.h"
#include "player/shell/fscommand.h"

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
    if (data->on_end) data->on_end(data->vm);
    vm_free(data);
}

}  // namespace

ClassDescriptor* ServiceClass_Define(ScriptVM* vm, const char* global, const char* const* names, int count,
                                     void (*on_end)(ScriptVM* vm))
{
    ClassDescriptor* cls = class_define(vm);
    auto* data = static_cast<ServiceClassData*>(vm_calloc(vm, 1, sizeof(ServiceClassData)));
    for (int i = 0; i < count && i < kServiceMaxMembers; ++i) data->atoms[i] = atom_intern(vm, names[i]);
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

void HandlerCells::Reset(ScriptVM* vm)
{
    Release(vm_);
    vm_ = vm;
}

void HandlerCells::Release(ScriptVM* vm)
{
    if (!vm || vm != vm_) return;
    for (RootNode*& node : nodes_) {
        if (node) vm_root_remove(vm_, node);
        node = nullptr;
    }
    vm_ = nullptr;
}

void HandlerCells::Store(ScriptVM* vm, int index, const ScriptValue& value, bool clear_others)
{
    if (vm != vm_ || index < 0 || size_t(index) >= nodes_.size()) return;
    RootNode*& node = nodes_[size_t(index)];
    if (value.tag != TagFunction) {
        if (!clear_others || !node) return;
        vm_root_remove(vm_, node);
        node = nullptr;
        return;
    }
    if (node) node->value = value;
    else node = vm_root_add(vm_, value);
}

ScriptValue HandlerCells::Get(int index) const
{
    if (!vm_ || index < 0 || size_t(index) >= nodes_.size() || !nodes_[size_t(index)]) return value_undefined();
    return nodes_[size_t(index)]->value;
}

bool CallServiceHandler(ScriptVM* vm, const char* global, const ScriptValue& handler,
                        const std::function<int(ScriptValue* args)>& make, ScriptValue* result)
{
    *result = value_undefined();
    if (!vm || handler.tag != TagFunction) return false;
    ScriptValue callee = handler, self = vm_global(vm, global);
    ScriptValue args[3] = {value_int(0), value_undefined(), value_undefined()};
    TemporaryRoots roots(vm);
    roots.add(&callee);
    roots.add(&self);
    roots.add(&args[1]);
    roots.add(&args[2]);
    ScriptCallScope running;
    int count = 0;
    if (!vm_host_entry(vm, false, true, [&] {
            count = make ? make(args + 1) : 0;
            return 1;
        }))
        return false;
    args[0] = value_int(count);
    if (!vm_call_value(vm, &self, callee, uint32_t(count + 1), args)) return false;
    *result = vm->result;
    return true;
}
