// Runtime errors and protected frames.
//
// Every embedding entry and every script try pushes an ErrorJumpRecord on the
// context's chain. A runtime error or a throw delivers to the innermost
// record. The jump itself is the C++ exception VmUnwind, so destructors of
// the native frames in between run; whoever owns the innermost record catches
// it (the interpreter loop for a script try, the entry for a host record) and
// everyone else rethrows. No exception leaves a host entry, so none crosses a
// Win32, COM or thread-entry frame.
#pragma once

#include <cstdio>
#include <exception>
#include <new>

#include "engine/vm/vm.h"

struct ErrorJumpRecord {
    ErrorJumpRecord* outer;
    const void* owner;           // the interpreter run that owns a try record; null for host records
    ScriptValue thrown;          // what a throw or runtime error delivers to a script try
    ScriptValue* saved_sp;       // null for a host-level record
    ScriptValue* saved_fp;
    const uint32_t* resume_position;
    int32_t handler_offset;
};

struct VmUnwind {};

// The message buffer already holds the cause; it becomes "Runtime error: %s".
[[noreturn]] void vm_raise_error(ScriptVM* vm);
// Formats the cause into the message buffer and raises it.
[[noreturn]] void vm_raise_message(ScriptVM* vm, const char* format, ...);
[[noreturn]] void vm_raise_out_of_memory(ScriptVM* vm);
// Script throw of a value (opcode throw_top).
[[noreturn]] void vm_throw_value(ScriptVM* vm, const ScriptValue& value);

// Unlinks and frees every record above `keep` (not `keep` itself).
void error_records_release(ScriptVM* vm, ErrorJumpRecord* keep);

// Counts one level of native recursion (nested conversions); deeper than
// kVmMaxNesting raises "stack overflow" instead of exhausting the native stack.
class NestingGuard {
public:
    explicit NestingGuard(ScriptVM* vm) : vm_(vm) {
        if (vm->nesting >= kVmMaxNesting) vm_raise_message(vm, "stack overflow");
        vm->nesting++;
    }
    ~NestingGuard() { vm_->nesting--; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

private:
    ScriptVM* vm_;
};

// Texts of two ways a host entry fails without running its work to an end.
// Refused: a collection is running (no script code runs while the collector
// marks, sweeps or finalises). Foreign: an exception that is not the
// engine's own (what() may be null).
int host_entry_refused(ScriptVM* vm);
void host_entry_foreign_exception(ScriptVM* vm, const char* what);

// Runs work() as a host entry: pushes a host record, optionally clears the
// message buffer and the result cell, catches a runtime error or uncaught
// throw (answer 0, the message buffer holds the text), frees all records
// above its own and optionally restores the stack pointer. Whatever the work
// throws ends the entry with that clean-up done: out of memory and any
// exception that is not the engine's own become runtime errors. Nesting
// deeper than kVmMaxNesting fails the entry with "stack overflow"; so does
// an entry while a collection runs, with its own text: the caller always
// gets an answer, never an exception.
template <class Work>
int vm_host_entry(ScriptVM* vm, bool clear_state, bool restore_sp, Work&& work) {
    if (vm->in_collection) return host_entry_refused(vm);
    ScriptValue* saved_sp = vm->sp;
    ErrorJumpRecord* saved_chain = vm->error_chain;
    // The host record lives in this frame (host calls into scripts are hot,
    // a comparator runs once per comparison); try records above it are the
    // heap records that inner runs left.
    ErrorJumpRecord record{saved_chain, nullptr, value_undefined(), nullptr, nullptr, nullptr, 0};
    vm->error_chain = &record;
    vm->nesting++;
    int answer = 0;
    try {
        if (clear_state) {
            vm->message[0] = 0;
            vm->result = value_undefined();
        }
        if (vm->nesting > kVmMaxNesting) vm_raise_message(vm, "stack overflow");
        answer = work();
    } catch (const VmUnwind&) {
        answer = 0;
    } catch (const std::bad_alloc&) {
        snprintf(vm->message, kVmMessageSize, "Runtime error: Out of memory");
        answer = 0;
    } catch (const std::exception& e) {
        host_entry_foreign_exception(vm, e.what());
        answer = 0;
    } catch (...) {
        host_entry_foreign_exception(vm, nullptr);
        answer = 0;
    }
    vm->nesting--;
    error_records_release(vm, &record);
    vm->error_chain = saved_chain;
    if (restore_sp) vm->sp = saved_sp;
    return answer;
}
