/*
 * Implements the storage behind one interpreter context: native memory, interned names with their
 * global cells, the constant pool, host-held roots, trace output and growable buffers, plus
 * creation and teardown. An atom number doubles as the index of its global cell, so the name table
 * and the globals grow together. Native blocks and script-heap blocks have separate allocators and
 * must go back to the one they came from. vm_create fills in the stack, heap threshold and
 * registrars before vm_build interns names and registers classes inside a host entry, and a failed
 * build goes through vm_destroy.
 */
#include "engine/vm/vm.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/corelib/corelib.h"
#include "engine/vm/class.h"
#include "engine/vm/error.h"
#include "engine/vm/interp.h"
#include "engine/vm/string.h"

// ---- native-heap memory -------------------------------------------------

void* vm_malloc(ScriptVM* vm, size_t n) {
    // A zero size becomes one byte, so a null result can only mean exhaustion.
    void* p = malloc(n ? n : 1);
    if (!p && vm) vm_raise_out_of_memory(vm);
    return p;
}

void* vm_calloc(ScriptVM* vm, size_t count, size_t size) {
    // Dividing tests for overflow without computing the product, and checking size first avoids a
    // division by zero.
    if (size && count > SIZE_MAX / size) {
        if (vm) vm_raise_out_of_memory(vm);
        return nullptr;
    }
    void* p = calloc(count ? count : 1, size ? size : 1);
    if (!p && vm) vm_raise_out_of_memory(vm);
    return p;
}

void* vm_realloc(ScriptVM* vm, void* block, size_t n) {
    // On failure realloc leaves the old block allocated, so it still belongs to the caller.
    void* p = realloc(block, n ? n : 1);
    if (!p && vm) vm_raise_out_of_memory(vm);
    return p;
}

void vm_free(void* block) { free(block); }

char* vm_strdup(ScriptVM* vm, const char* text) {
    size_t n = strlen(text) + 1;
    char* copy = (char*)vm_malloc(vm, n);
    if (copy) memcpy(copy, text, n);
    return copy;
}

char16_t* vm_wcsdup(ScriptVM* vm, const char16_t* text) {
    size_t n = 0;
    while (text[n]) n++;
    char16_t* copy = (char16_t*)vm_malloc(vm, (n + 1) * sizeof(char16_t));
    if (copy) memcpy(copy, text, (n + 1) * sizeof(char16_t));
    return copy;
}

// ---- atoms and global cells ---------------------------------------------

uint32_t string_hash(const char* bytes, size_t n) {
    uint32_t h = 0;
    // The cast keeps bytes above 0x7F from being sign-extended into the upper bits. For "ab", h is
    // 97 after the first byte, then 98 ^ (97 << 5) = 3138, whose low byte selects chain 66.
    for (size_t i = 0; i < n; i++) h = (h >> 7) ^ (h >> 16) ^ (uint8_t)bytes[i] ^ (h << 5);
    return h;
}

static void grow_globals(ScriptVM* vm) {
    uint32_t capacity = vm->global_capacity + kVmGrowth;
    // Cells past atom_count hold no valid value after this; atom_intern_n fills each one as it
    // hands out its number.
    vm->globals = (ScriptValue*)vm_realloc(vm, vm->globals, (size_t)capacity * sizeof(ScriptValue));
    vm->global_capacity = capacity;
}

uint32_t atom_intern_n(ScriptVM* vm, const char* name, size_t n) {
    AtomEntry** chain = &vm->atom_chains[string_hash(name, n) & 0xFF];
    for (AtomEntry* e = *chain; e; e = e->next)
        if (strlen(e->name) == n && memcmp(e->name, name, n) == 0) return e->number;
    // Growing before the entry exists guarantees a cell for the new number, and a raise here
    // leaves the chains untouched.
    if (vm->atom_count == vm->global_capacity) grow_globals(vm);
    AtomEntry* entry = (AtomEntry*)vm_malloc(vm, sizeof(AtomEntry));
    // Plain malloc is used so that the entry can be freed before the raise, which would otherwise
    // leak it.
    entry->name = (char*)malloc(n + 1);
    if (!entry->name) {
        free(entry);
        vm_raise_out_of_memory(vm);
    }
    memcpy(entry->name, name, n);
    entry->name[n] = 0;
    entry->number = vm->atom_count++;
    entry->next = *chain;
    *chain = entry;
    // A fresh global is undefined and points back at its entry, so that
    // atom_name answers without a search while it stays undefined.
    vm->globals[entry->number] = value_pointer(TagUndefined, entry);
    return entry->number;
}

uint32_t atom_intern(ScriptVM* vm, const char* name) { return atom_intern_n(vm, name, strlen(name)); }

ScriptValue& vm_global(ScriptVM* vm, const char* name) {
    uint32_t atom = atom_intern(vm, name);
    return vm->globals[atom];
}

const char* atom_name(ScriptVM* vm, uint32_t atom) {
    if (atom < vm->atom_count) {
        const ScriptValue& cell = vm->globals[atom];
        const AtomEntry* e = (const AtomEntry*)cell.u.p;
        // An undefined value stored later may carry a null payload, or another atom's entry if it
        // was copied from that global. Both tests are therefore needed before the shortcut can be
        // used.
        if (cell.tag == TagUndefined && e && e->number == atom) return e->name;
    }
    // The chains are keyed by name hash, not by number, so once the global holds a value the
    // search has to walk them all.
    for (int i = 0; i < kAtomChains; i++)
        for (AtomEntry* e = vm->atom_chains[i]; e; e = e->next)
            if (e->number == atom) return e->name;
    return "???";
}

uint32_t vm_constant_append(ScriptVM* vm, const ScriptValue& value) {
    // The pool starts with both counts at 0 and a null block, so the first append allocates it
    // through realloc. Growth can move the cells, so callers should keep the returned index and
    // not a pointer.
    if (vm->constant_count == vm->constant_capacity) {
        uint32_t capacity = vm->constant_capacity + kVmGrowth;
        vm->constants = (ScriptValue*)vm_realloc(vm, vm->constants, (size_t)capacity * sizeof(ScriptValue));
        vm->constant_capacity = capacity;
    }
    vm->constants[vm->constant_count] = value;
    return vm->constant_count++;
}

// ---- root list ------------------------------------------------------------

RootNode* vm_root_add(ScriptVM* vm, const ScriptValue& value) {
    RootNode* node = (RootNode*)vm_malloc(vm, sizeof(RootNode));
    node->value = value;
    node->check = kRootNodeCheck;
    node->mark = 0;
    node->self = node;
    node->prev = vm->root_tail;
    node->next = nullptr;
    if (vm->root_tail) vm->root_tail->next = node; else vm->root_head = node;
    vm->root_tail = node;
    return node;
}

bool vm_root_is_valid(ScriptVM* vm, const RootNode* node) {
    // The address is compared with the list's nodes before anything is read through it, so a stale
    // or foreign handle is never dereferenced. The cost is linear in the number of roots.
    for (RootNode* n = vm->root_head; n; n = n->next)
        if (n == node) return n->check == kRootNodeCheck && n->self == n;
    return false;
}

void vm_root_remove(ScriptVM* vm, RootNode* node) {
    if (!vm_root_is_valid(vm, node)) return;
    // A missing neighbour means the node was at that end of the list, so the head or tail moves
    // instead.
    if (node->prev) node->prev->next = node->next; else vm->root_head = node->next;
    if (node->next) node->next->prev = node->prev; else vm->root_tail = node->prev;
    node->check = 0;
    free(node);
}

// ---- trace output -----------------------------------------------------------

void vm_set_trace_sink(ScriptVM* vm, VmTraceSink sink, void* user) {
    vm->trace_sink = sink;
    vm->trace_user = user;
}

void vm_trace(ScriptVM* vm, const char* text) {
    if (vm->trace_sink) vm->trace_sink(vm->trace_user, text);
}

void vm_warn(ScriptVM* vm, const char* format, ...) {
    char text[kVmMessageSize];
    va_list args;
    va_start(args, format);
    // Longer text is cut to 1023 characters plus the terminator.
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    vm_trace(vm, text);
}

// ---- growable buffers in the script heap -----------------------------------

int heap_buffer_append(ScriptVM* vm, void** data, uint32_t* capacity, uint32_t* used, size_t n, const void* bytes) {
    // An exact fit also grows, so at least one byte stays spare after each append. With 60 bytes
    // used, 4 more and a capacity of 64, needed is 64 and the new block has 128 bytes. On failure
    // the buffer and its counts stay as they were.
    if ((size_t)*used + n >= *capacity) {
        size_t needed = (size_t)*used + n;
        size_t grown = (needed / 64 + 1) * 64;
        if (grown > kHeapMaxRequest) return 0;
        void* block = heap_try_alloc(vm, grown);
        if (!block) return 0;
        if (*data) {
            memcpy(block, *data, *used);
            heap_free(vm, *data);
        }
        *data = block;
        *capacity = (uint32_t)grown;
    }
    memcpy((char*)*data + *used, bytes, n);
    *used += (uint32_t)n;
    return 1;
}

int buffer_append_char(ScriptVM* vm, char** buffer, uint32_t* capacity, uint32_t* length, char byte) {
    // Room is kept for the terminator, which length does not count. At capacity 128 the append at
    // length 126 still fits, with the terminator at index 127; at length 127 the block grows to
    // 256.
    if (*length + 1 >= *capacity) {
        uint32_t grown = *capacity + 128;
        char* block = (char*)heap_try_alloc(vm, grown);
        if (!block) return 0;
        if (*buffer) {
            memcpy(block, *buffer, *length);
            heap_free(vm, *buffer);
        }
        *buffer = block;
        *capacity = grown;
    }
    (*buffer)[(*length)++] = byte;
    (*buffer)[*length] = 0;
    return 1;
}

// ---- creation and destruction -------------------------------------------------

static const char16_t kOutOfMemoryText[] = u"Runtime error: Out of memory";

static int vm_build(ScriptVM* vm) {
    // The host entry turns a raise during setup into a 0 answer, which vm_create reports as null.
    return vm_host_entry(vm, true, true, [vm] {
        vm->atom_proto = atom_intern(vm, "__proto__");
        vm->atom_prototype = atom_intern(vm, "prototype");
        vm->atom_to_source = atom_intern(vm, "toSource");
        vm->atom_to_string = atom_intern(vm, "toString");
        vm->atom_value_of = atom_intern(vm, "valueOf");
        ScriptValue text;
        // The size in bytes is halved to UTF-16 units and the terminator dropped: 58 / 2 - 1 = 28.
        string_make_static(&text, vm, kOutOfMemoryText, (uint32_t)(sizeof kOutOfMemoryText / 2 - 1));
        vm->out_of_memory_text = text.u.s;
        class_register_all(vm);
        return 1;
    });
}

ScriptVM* vm_create(uint32_t stack_cells, uint32_t reserved, uint32_t user_word, uint32_t flag,
                    const ClassRegistrarList* registrars) {
    ScriptVM* vm = new (std::nothrow) ScriptVM();
    if (!vm) return nullptr;
    vm->user_word = user_word;
    // Only bit 0 of the caller's flag is kept, so a flag of 3 gives 1 | 4 = 5.
    vm->flags = (flag & 1) | kVmFlagUndefinedWarning;
    if (stack_cells < 64) stack_cells = 64;
    vm->stack_base = (ScriptValue*)calloc(stack_cells, sizeof(ScriptValue));
    if (!vm->stack_base) {
        delete vm;
        return nullptr;
    }
    vm->stack_cells = stack_cells;
    // The stack grows downward and sp names the free cell, so an empty stack starts at the highest
    // cell.
    vm->sp = vm->stack_base + stack_cells - 1;
    vm->heap.threshold = kHeapThreshold;
    vm->run_procedure = vm_run_callback;
    // Only the pointer and count are copied; the registrar array stays the embedder's.
    if (registrars) vm->registrars = *registrars;
    else vm->registrars = corelib_registrars();
    // Teardown copes with a partly built context because members not yet reached are still null or
    // zero.
    if (!vm_build(vm)) {
        vm_destroy(vm);
        return nullptr;
    }
    return vm;
}

void vm_destroy(ScriptVM* vm) {
    if (!vm) return;
    // Constant strings own private native copies of their text.
    for (uint32_t i = 0; i < vm->constant_count; i++)
        if (vm->constants[i].tag == TagString) free(vm->constants[i].u.s->text);
    // Nothing is marked: every finalizer runs once. From here on no host
    // entry runs script code, whatever a finalizer asks for.
    vm->in_collection = true;
    // This must come after the loop over the constants, which reads string records that live in
    // the script heap. The globals, atoms and stack are released later, so they are still
    // allocated while finalizers run.
    heap_sweep(vm);
    while (vm->root_head) vm_root_remove(vm, vm->root_head);
    free(vm->constants);
    for (AtomEntry* head : vm->atom_chains) {
        while (head) {
            // The link is saved first because the entry holding it is about to be freed.
            AtomEntry* next = head->next;
            free(head->name);
            free(head);
            head = next;
        }
    }
    free(vm->globals);
    free(vm->stack_base);
    heap_release_chunks(vm);
    error_records_release(vm, nullptr);
    free(vm->long_message);
    delete vm;
}
