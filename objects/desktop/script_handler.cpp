/*
 * Keeps script functions alive for host objects and calls them. A HandlerCell turns a function
 * into a root node of its interpreter, HandlerCells guards a fixed row of such cells by their
 * owning interpreter, and CallScriptHandler runs a function given to it, with temporary roots of
 * its own for the length of the call.
 */
#include "objects/desktop/script_handler.h"

#include "engine/vm/calls.h"
#include "engine/vm/error.h"

void HandlerCell::Set(ScriptVM* vm, const ScriptValue& value)
{
    if (value.tag != TagFunction || !vm) {
        Clear();
        return;
    }
    // Reusing the node needs no new root, so this path cannot run out of memory.
    if (node_ && vm_ == vm) {
        node_->value = value;
        return;
    }
    RootNode* node = vm_root_add(vm, value);  // may raise: the cell is unchanged then
    Clear();
    vm_ = vm;
    node_ = node;
}

void HandlerCell::Clear()
{
    if (node_) vm_root_remove(vm_, node_);
    node_ = nullptr;
    vm_ = nullptr;
}

void HandlerCells::Reset(ScriptVM* vm)
{
    Release(vm_);
    vm_ = vm;
}

void HandlerCells::Release(ScriptVM* vm)
{
    if (!vm || vm != vm_) return;
    for (HandlerCell& cell : cells_) cell.Clear();
    vm_ = nullptr;
}

void HandlerCells::Store(ScriptVM* vm, int index, const ScriptValue& value, bool clear_others)
{
    if (!vm || vm != vm_ || index < 0 || size_t(index) >= cells_.size()) return;
    if (value.tag != TagFunction && !clear_others) return;
    cells_[size_t(index)].Set(vm, value);
}

ScriptValue HandlerCells::Get(int index) const
{
    if (!vm_ || index < 0 || size_t(index) >= cells_.size()) return value_undefined();
    return cells_[size_t(index)].Get();
}

bool handler_call_too_deep(ScriptVM* vm)
{
    // The host entry and the call take one level each, so a nesting of kVmMaxNesting - 2 still
    // passes and one more is refused.
    if (vm->nesting + 2 <= kVmMaxNesting) return false;
    vm_trace(vm, "Runtime error: stack overflow");
    return true;
}

bool CallScriptHandler(ScriptVM* vm, const ScriptValue& handler, HandlerBuild build, HandlerAfter after)
{
    if (!vm || handler.tag != TagFunction || handler_call_too_deep(vm)) return false;
    ScriptValue callee = handler;
    HandlerCall call;
    ScriptValue result = value_undefined();
    TemporaryRoots roots(vm);
    roots.add(&callee);
    roots.add(&result);
    roots.add(&call.self);
    for (int k = 0; k <= HandlerCall::kMax; ++k) roots.add(&call.cells()[k]);
    bool completed = false;
    int entered = vm_host_entry(vm, false, true, [&] {
        if (build) build(call);
        // Written after build, because Next hands out cell 0 as scratch once the arguments are
        // full. With two arguments the cells hold 2, a, b and three are passed.
        call.cells()[0] = value_int(call.count());
        const ScriptValue* self = call.self.tag == TagUndefined ? nullptr : &call.self;
        completed = vm_call_value(vm, self, callee, uint32_t(call.count() + 1), call.cells()) != 0;
        if (completed && after) {
            // Copied to a rooted local first, so interpreter work done by after cannot replace the
            // result it is reading.
            result = vm->result;
            after(call, result);
        }
        return 1;
    });
    // The entry failed before or after the handler (a collection running,
    // no memory for the arguments, a foreign exception): this call is dropped.
    if (!entered) vm_trace(vm, vm->message[0] ? vm->message : "Runtime error: handler call refused");
    return entered && completed;
}
