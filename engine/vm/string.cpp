#include "engine/vm/string.h"

#include <cstring>

#include "engine/vm/ansi.h"
#include "engine/vm/error.h"
#include "engine/vm/heap.h"
#include "engine/vm/vm.h"

static ScriptString* new_record(ScriptVM* vm, uint32_t flags, char16_t* text, uint32_t n) {
    ScriptString* s = (ScriptString*)heap_alloc(vm, sizeof(ScriptString));
    s->flags = flags;
    s->text = text;
    s->length = n;
    s->prototype = nullptr;
    return s;
}

void string_make_copy(ScriptValue* out, uint32_t n, ScriptVM* vm, const char16_t* text) {
    if ((size_t)n > kHeapMaxRequest / sizeof(char16_t)) vm_raise_out_of_memory(vm);
    char16_t* units = n ? (char16_t*)heap_alloc(vm, (size_t)n * sizeof(char16_t)) : nullptr;
    if (text && n) memcpy(units, text, (size_t)n * sizeof(char16_t));
    // The text block is unreachable until the record holds it; no collection
    // can start between the two allocations.
    *out = value_string(new_record(vm, 0, units, n));
}

void string_adopt_text(ScriptValue* out, ScriptVM* vm, char16_t* text, uint32_t n) {
    *out = value_string(new_record(vm, 0, n ? text : nullptr, n));
}

void string_make_static(ScriptValue* out, ScriptVM* vm, const char16_t* text, uint32_t n) {
    *out = value_string(new_record(vm, kStringStatic, const_cast<char16_t*>(text), n));
}

void string_from_ansi(ScriptVM* vm, ScriptValue* out, const char* bytes, size_t n) {
    size_t units = n ? ansi_to_utf16(bytes, n, nullptr, 0) : 0;
    if (units > kHeapMaxRequest / sizeof(char16_t)) vm_raise_out_of_memory(vm);
    string_make_copy(out, (uint32_t)units, vm, nullptr);
    if (units) ansi_to_utf16(bytes, n, out->u.s->text, units);
}

ScriptString* string_try_from_ansi(ScriptVM* vm, const char* bytes, size_t n) {
    size_t units = n ? ansi_to_utf16(bytes, n, nullptr, 0) : 0;
    char16_t* text = nullptr;
    if (units) {
        text = (char16_t*)heap_try_alloc(vm, units * sizeof(char16_t));
        if (!text) return nullptr;
        ansi_to_utf16(bytes, n, text, units);
    }
    ScriptString* s = (ScriptString*)heap_try_alloc(vm, sizeof(ScriptString));
    if (!s) return nullptr;
    s->flags = 0;
    s->text = text;
    s->length = (uint32_t)units;
    s->prototype = nullptr;
    return s;
}

void string_from_cstr(ScriptVM* vm, ScriptValue* out, const char* text) { string_from_ansi(vm, out, text, strlen(text)); }

// The converter is asked for the size it needs; nothing assumes a fixed
// number of bytes per code unit.
char* string_to_ansi(ScriptVM* vm, const ScriptValue& value) {
    const ScriptString* s = value.tag == TagString ? value.u.s : nullptr;
    size_t length = s ? s->length : 0;
    size_t bytes = length ? ansi_from_utf16(s->text, length, nullptr, 0) : 0;
    char* out = (char*)vm_malloc(vm, bytes + 1);
    if (bytes) bytes = ansi_from_utf16(s->text, length, out, bytes);
    out[bytes] = 0;
    return out;
}

char16_t* string_to_wide(const ScriptValue& value, ScriptVM* vm) {
    const ScriptString* s = value.tag == TagString ? value.u.s : nullptr;
    size_t length = s ? s->length : 0;
    char16_t* out = (char16_t*)vm_malloc(vm, (length + 1) * sizeof(char16_t));
    if (length) memcpy(out, s->text, length * sizeof(char16_t));
    out[length] = 0;
    return out;
}

char* string_wide_to_ansi(ScriptVM* vm, const char16_t* text) {
    size_t length = 0;
    while (text[length]) length++;
    size_t bytes = length ? ansi_from_utf16(text, length, nullptr, 0) : 0;
    char* out = (char*)vm_malloc(vm, bytes + 1);
    if (bytes) bytes = ansi_from_utf16(text, length, out, bytes);
    out[bytes] = 0;
    return out;
}

int string_compare(const ScriptString* a, const ScriptString* b) {
    uint32_t n = a->length < b->length ? a->length : b->length;
    for (uint32_t i = 0; i < n; i++)
        if (a->text[i] != b->text[i]) return a->text[i] < b->text[i] ? -1 : 1;
    return a->length == b->length ? 0 : (a->length < b->length ? -1 : 1);
}

bool string_equal(const ScriptString* a, const ScriptString* b) {
    return a->length == b->length && (a->length == 0 || memcmp(a->text, b->text, a->length * sizeof(char16_t)) == 0);
}

// Building a text by repeated `s = s + piece` would copy the whole text each
// time. Text blocks are rounded up to a power of two, so the block of the
// last concatenation usually has room: when the left operand is exactly
// that block's filled prefix, the right one is appended in place and the
// result shares the block (both records are marked shared, so an element
// store copies before changing the text).
void string_concat(ScriptVM* vm, ScriptValue* out, const ScriptString* a, const ScriptString* b) {
    uint64_t total = (uint64_t)a->length + b->length;
    if (total > kHeapMaxRequest / sizeof(char16_t)) vm_raise_out_of_memory(vm);
    if (a->length && b->length && a->text == vm->concat_text && a->length == vm->concat_used &&
        total * sizeof(char16_t) <= heap_block_size(a->text)) {
        // b's units lie below concat_used even when b shares the block, so
        // the two ranges never overlap.
        memcpy(a->text + a->length, b->text, b->length * sizeof(char16_t));
        *out = value_string(new_record(vm, kStringSharedText, a->text, (uint32_t)total));
        const_cast<ScriptString*>(a)->flags |= kStringSharedText;
        vm->concat_used = (uint32_t)total;
        return;
    }
    string_make_copy(out, (uint32_t)total, vm, nullptr);
    if (a->length) memcpy(out->u.s->text, a->text, a->length * sizeof(char16_t));
    if (b->length) memcpy(out->u.s->text + a->length, b->text, b->length * sizeof(char16_t));
    if (total) {
        vm->concat_text = out->u.s->text;
        vm->concat_used = (uint32_t)total;
    }
}

bool string_equals_ascii(const ScriptValue& value, const char* text) {
    if (value.tag != TagString) return false;
    size_t n = strlen(text);
    if (value.u.s->length != n) return false;
    for (size_t i = 0; i < n; i++)
        if (value.u.s->text[i] != (unsigned char)text[i]) return false;
    return true;
}
