/*
 * Builds the error text in the message buffer, hands a value to the innermost record where it
 * takes one, and unwinds by throwing VmUnwind. Raised messages and thrown values take different
 * routes but meet in deliver, which needs a record on the chain and otherwise aborts. A record
 * with a saved_sp belongs to a script try and receives a value; one without belongs to a host
 * entry, whose text is left in the message buffer.
 */
#include "engine/vm/error.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/vm/convert.h"
#include "engine/vm/string.h"

// Records above keep are heap records and are deleted, whereas keep may live in a native frame, so
// it must be on the chain for the loop to stop before it.
void error_records_release(ScriptVM* vm, ErrorJumpRecord* keep) {
    while (vm->error_chain && vm->error_chain != keep) {
        ErrorJumpRecord* outer = vm->error_chain->outer;
        delete vm->error_chain;
        vm->error_chain = outer;
    }
}

// A raise with no protected frame at all is a programming error of the
// embedder; it ends the process in a defined way.
[[noreturn]] static void unprotected_raise(ScriptVM* vm) {
    fprintf(stderr, "zelph engine: error outside any protected call: %s\n", vm->message);
    abort();
}

[[noreturn]] static void deliver(ScriptVM* vm) {
    if (!vm->error_chain) unprotected_raise(vm);
    throw VmUnwind{};
}

void vm_raise_error(ScriptVM* vm) {
    static const char kPrefix[] = "Runtime error: ";
    // A copy is needed because snprintf may not read from the buffer it writes. The size leaves
    // room for the 15 prefix characters, so prefix, cause and NUL fill at most kVmMessageSize
    // bytes.
    char cause[kVmMessageSize - sizeof kPrefix + 1];
    memcpy(cause, vm->message, sizeof cause - 1);
    cause[sizeof cause - 1] = 0;
    snprintf(vm->message, kVmMessageSize, "%s%s", kPrefix, cause);
    ErrorJumpRecord* record = vm->error_chain;
    if (record && record->saved_sp) {
        // A script try gets the text as a string; when even that cannot be
        // allocated it gets the preallocated out-of-memory text.
        ScriptString* text = string_try_from_ansi(vm, vm->message, strlen(vm->message));
        record->thrown = value_string(text ? text : vm->out_of_memory_text);
    }
    deliver(vm);
}

void vm_raise_message(ScriptVM* vm, const char* format, ...) {
    va_list args;
    va_start(args, format);
    vsnprintf(vm->message, kVmMessageSize, format, args);
    va_end(args);
    vm_raise_error(vm);
}

void vm_raise_out_of_memory(ScriptVM* vm) { vm_raise_message(vm, "Out of memory"); }

void vm_throw_value(ScriptVM* vm, const ScriptValue& value) {
    ErrorJumpRecord* record = vm->error_chain;
    if (record && !record->saved_sp) {
        ScriptValue text;
        value_to_string(vm, value, &text);
        char* ansi = string_to_ansi(vm, text);
        snprintf(vm->message, kVmMessageSize, "%s", ansi);
        vm_free(ansi);
    } else if (record) {
        record->thrown = value;
    }
    deliver(vm);
}

int host_entry_refused(ScriptVM* vm) {
    snprintf(vm->message, kVmMessageSize, "Runtime error: no script runs during a garbage collection");
    return 0;
}

void host_entry_foreign_exception(ScriptVM* vm, const char* what) {
    if (what) snprintf(vm->message, kVmMessageSize, "Runtime error: native exception: %s", what);
    else snprintf(vm->message, kVmMessageSize, "Runtime error: native exception");
}
