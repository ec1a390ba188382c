// The interpreter context: everything one interpreter owns. There is no
// global state; every engine function takes the ScriptVM first.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/vm/heap.h"
#include "engine/vm/value.h"

struct ErrorJumpRecord;
struct AtomEntry {
    AtomEntry* next;
    char* name;  // private NUL-terminated ANSI copy
    uint32_t number;
};

// A value the host holds between calls; the node address doubles as a
// handle (the check word holds "edon").
struct RootNode {
    ScriptValue value;
    uint32_t check;
    uint32_t mark;  // 0, or what the host that handed the address out set
    RootNode* self;
    RootNode* prev;
    RootNode* next;
};
enum : uint32_t { kRootNodeCheck = 0x6e6f6465 };  // the bytes "edon" in memory

typedef int (*VmHookProc)(int reason, void* user);
typedef void (*VmTraceSink)(void* user, const char* text);
typedef void (*ClassRegistrar)(ScriptVM* vm);
struct ClassRegistrarList {
    const ClassRegistrar* registrars;
    size_t count;
};

enum {
    kAtomChains = 256,
    kVmMessageSize = 1024,
    kVmGrowth = 1024,  // cells added to the constant pool and the global cells
    kVmFlagUndefinedWarning = 4,
    kVmDefaultStackCells = 4096,
    kVmMaxNesting = 96,  // nested host entries before "stack overflow"
};

struct ScriptVM {
    uint32_t user_word = 0;
    uint32_t flags = 0;

    ScriptValue* constants = nullptr;
    uint32_t constant_count = 0;
    uint32_t constant_capacity = 0;

    AtomEntry* atom_chains[kAtomChains] = {};
    ScriptValue* globals = nullptr;
    uint32_t atom_count = 0;
    uint32_t global_capacity = 0;

    void* keyword_chains[32] = {};  // the lexer's keyword table
    uint32_t anonymous_counter = 0;

    ScriptValue* stack_base = nullptr;
    uint32_t stack_cells = 0;
    ScriptValue* sp = nullptr;              // the free cell below the top
    const uint32_t* resume_position = nullptr;

    ClassDescriptor* type_classes[kTypeClassSlots] = {};
    uint32_t atom_proto = 0, atom_prototype = 0, atom_to_source = 0, atom_to_string = 0, atom_value_of = 0;

    HeapState heap = {};
    // The text block whose unused tail the next concatenation onto its
    // first concat_used units may fill in place (see string_concat);
    // forgotten whenever the block could be freed.
    char16_t* concat_text = nullptr;
    uint32_t concat_used = 0;
    ErrorJumpRecord* error_chain = nullptr;
    char message[kVmMessageSize] = {};
    char* long_message = nullptr;
    ScriptValue result = value_undefined();
    VmHookProc hook = nullptr;
    void* hook_data = nullptr;
    RootNode* root_head = nullptr;
    RootNode* root_tail = nullptr;

    // Embedder-supplied services.
    VmTraceSink trace_sink = nullptr;
    void* trace_user = nullptr;
    ClassRegistrarList registrars = {};

    // Collector roots beyond the specified ones: every registered class stays
    // pinned with its prototype; host code roots values under construction.
    std::vector<ClassDescriptor*> registered_classes;
    std::vector<std::pair<uint32_t, ClassDescriptor*>> class_names;  // global atom -> class at registration
    std::vector<const ScriptValue*> temporary_roots;
    std::vector<ScriptValue> mark_stack;
    std::vector<ClassDescriptor*> dying_classes;
    // Checked builds only (interp.cpp): each live frame's pointer and the
    // lowest cell its code may reach.
    std::vector<std::pair<const ScriptValue*, const ScriptValue*>> frame_floors;

    ScriptString* out_of_memory_text = nullptr;  // for raises when nothing can be allocated
    uint32_t nesting = 0;      // active host entries and nested conversions
    uint32_t run_depth = 0;    // active interpreter runs
    bool collect_at_every_check = false;  // stress mode (tests, --gc-stress)
    // True while a collection marks, sweeps or finalises, and from the start
    // of vm_destroy's whole-heap sweep on: no host entry runs script code
    // then, and no collection starts inside another.
    bool in_collection = false;
    uint32_t class_count = 0;  // descriptors made; the sweep's dying_classes has room for them all
    // Backward jumps and script calls left before the run stops with "hook
    // break 0" (fuzzing bounds endless loops and call trees with it);
    // UINT64_MAX means no bound.
    uint64_t jump_budget = UINT64_MAX;
    // The run procedure in call mode: runs a function value with `this`
    // (may be null) and ProcArgs of `cells` cells; answers 1 when it ran.
    // Builds a RegExp object for a compiled regular-expression constant
    // (installed by the core library's RegExp class); answers 1 when made.
    int (*make_regexp)(ScriptVM* vm, const char16_t* pattern, uint32_t length, uint32_t flags,
                       ScriptValue* out) = nullptr;
    // Element access of StructArray instances with an integer key (installed
    // by the Struct classes): set 0 reads into value, 1 writes from it.
    void (*struct_array_element)(ScriptVM* vm, HostObject* array, int64_t index, int set, ScriptValue* value) =
        nullptr;
    int (*run_procedure)(ScriptVM* vm, const ScriptValue* this_value, const ScriptValue& callee, uint32_t cells,
                         ScriptValue* args) = nullptr;
};

// Creation with the registration list the embedder supplies (null: the
// core library's classes, corelib_registrars()). Null when the stack or a registrar fails.
ScriptVM* vm_create(uint32_t stack_cells, uint32_t reserved, uint32_t user_word, uint32_t flag,
                    const ClassRegistrarList* registrars = nullptr);
void vm_destroy(ScriptVM* vm);
void vm_set_trace_sink(ScriptVM* vm, VmTraceSink sink, void* user);

// Native-heap memory. With a context, exhaustion raises "Out of memory";
// without one these answer null.
void* vm_malloc(ScriptVM* vm, size_t n);
void* vm_calloc(ScriptVM* vm, size_t count, size_t size);
void* vm_realloc(ScriptVM* vm, void* block, size_t n);
void vm_free(void* block);
char* vm_strdup(ScriptVM* vm, const char* text);
char16_t* vm_wcsdup(ScriptVM* vm, const char16_t* text);

uint32_t atom_intern_n(ScriptVM* vm, const char* name, size_t n);
uint32_t atom_intern(ScriptVM* vm, const char* name);
// The global cell of a name, interned first: interning can move the global
// cells, so `vm->globals[atom_intern(...)]` would index the old block. The
// reference is valid until the next intern.
ScriptValue& vm_global(ScriptVM* vm, const char* name);
const char* atom_name(ScriptVM* vm, uint32_t atom);
uint32_t string_hash(const char* bytes, size_t n);

// Appends to the constant pool, growing it by kVmGrowth cells.
uint32_t vm_constant_append(ScriptVM* vm, const ScriptValue& value);

// Host-held values (the ExternalInterface bridge keeps its handles here).
RootNode* vm_root_add(ScriptVM* vm, const ScriptValue& value);
void vm_root_remove(ScriptVM* vm, RootNode* node);
bool vm_root_is_valid(ScriptVM* vm, const RootNode* node);

// Trace output: every warning and `trace` goes through the embedder's sink.
void vm_trace(ScriptVM* vm, const char* text);
// A warning formatted with bounds into 1024 characters.
void vm_warn(ScriptVM* vm, const char* format, ...);

int heap_buffer_append(ScriptVM* vm, void** data, uint32_t* capacity, uint32_t* used, size_t n, const void* bytes);
int buffer_append_char(ScriptVM* vm, char** buffer, uint32_t* capacity, uint32_t* length, char byte);

// Keeps values that host code is still building alive across collections
// that a nested script call may start.
class TemporaryRoots {
public:
    explicit TemporaryRoots(ScriptVM* vm) : vm_(vm), base_(vm->temporary_roots.size()) {}
    ~TemporaryRoots() { vm_->temporary_roots.resize(base_); }
    TemporaryRoots(const TemporaryRoots&) = delete;
    TemporaryRoots& operator=(const TemporaryRoots&) = delete;
    void add(const ScriptValue* cell) { vm_->temporary_roots.push_back(cell); }

private:
    ScriptVM* vm_;
    size_t base_;
};
