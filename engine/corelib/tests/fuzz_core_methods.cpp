// Fuzzes the core classes' methods through the engine's method calls: the
// first byte picks the receiver kind and the method, the next bytes give up
// to three small-integer, string or RegExp arguments, the rest is the text
// (the receiver string, the array's elements, or the pattern).
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/corelib/regexp_class.h"
#include "engine/vm/array.h"
#include "engine/vm/calls.h"
#include "engine/vm/error.h"
#include "engine/vm/gc.h"
#include "engine/vm/string.h"

static const char* const string_methods[] = {
    "charAt", "charCodeAt", "concat", "fromCharCode", "indexOf", "lastIndexOf", "match", "replace", "search",
    "slice", "split", "substr", "substring", "toLowerCase", "toUpperCase", "anchor", "bold", "link",
};
static const char* const array_methods[] = {
    "concat", "join", "pop", "push", "reverse", "shift", "slice", "splice", "sort", "unshift", "toString",
};

static ScriptVM* shared_vm()
{
    static ScriptVM* vm = vm_create(kVmDefaultStackCells, 2, 0, 0);
    return vm;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5 || size > 256) return 0;
    ScriptVM* vm = shared_vm();
    std::u16string text;
    for (size_t i = 5; i < size; ++i) text.push_back(data[i] < 0xC0 ? data[i] : (char16_t)(0x0400 + data[i]));
    bool on_array = data[0] & 0x80;
    vm_host_entry(vm, true, true, [&] {
        ScriptValue receiver, pattern;
        string_make_copy(&receiver, (uint32_t)text.size(), vm, text.data());
        regexp_new(vm, text.data(), (uint32_t)text.size(), data[1] & 7, nullptr, &pattern);
        RootNode* held_pattern = vm_root_add(vm, pattern);
        if (on_array) {
            ScriptValue element = receiver;
            array_new(&receiver, vm, 0);
            for (size_t i = 0; i < text.size() && i < 64; ++i)
                array_set_element(vm, receiver, i % 3 ? element : value_int(text[i] - 64), (uint64_t)text[i] % 80);
            receiver.u.a->length = (uint64_t)(data[1] & 0x7F);
        }
        RootNode* held_receiver = vm_root_add(vm, receiver);
        ScriptValue args[4] = {value_int(3)};
        for (int k = 1; k <= 3; ++k) {
            uint8_t b = data[1 + k];
            if (b < 0xC0) args[k] = value_int((int8_t)b);
            else if (b < 0xE0) args[k] = receiver;
            else args[k] = pattern;
        }
        args[0] = value_int(data[4] % 4);
        const char* method = on_array ? array_methods[(data[0] & 0x7F) % (sizeof array_methods / sizeof *array_methods)]
                                      : string_methods[data[0] % (sizeof string_methods / sizeof *string_methods)];
        vm_call_method(vm, held_receiver->value, method, (uint32_t)data[4] % 4 + 1, args);
        vm_root_remove(vm, held_receiver);
        vm_root_remove(vm, held_pattern);
        return 1;
    });
    // Only running script code collects; these calls run none, so the shared
    // interpreter collects after each input.
    heap_collect(vm, nullptr, vm->sp);
    return 0;
}
