#include "engine/vm/gc.h"

#include <new>

#include "engine/vm/array.h"
#include "engine/vm/check.h"
#include "engine/vm/class.h"
#include "engine/vm/error.h"
#include "engine/vm/function.h"
#include "engine/vm/object.h"

// Cells the mark stack holds before a collection starts; it grows from there
// only when a structure needs more (and keeps what it grew to).
enum : size_t { kMarkStackReserve = 4096 };

static void push_object(ScriptVM* vm, ScriptObject* o) {
    if (o) vm->mark_stack.push_back(value_object(o));
}

// A string has no cells of its own, so it is marked at once rather than
// through the mark stack (large arrays of strings are common).
static void mark_string(ScriptVM* vm, ScriptString* s) {
    if (!heap_mark_block(s)) return;
    if (!(s->flags & kStringStatic)) heap_mark_block(s->text);
    push_object(vm, s->prototype);
}

static void push(ScriptVM* vm, const ScriptValue& v) {
    switch (v.tag) {
    case TagString:
        mark_string(vm, v.u.s);
        break;
    case TagArray: case TagObject: case TagHostObject: case TagFunction:
        vm->mark_stack.push_back(v);
        break;
    default:
        break;
    }
}

static void scan_object(ScriptVM* vm, ScriptObject* o) {
    if (!heap_mark_block(o)) return;
    heap_mark_block(o->values);
    if (ObjectIndexes* x = o->indexes) {
        heap_mark_block(x);
        heap_mark_block(x->atom_index);
        heap_mark_block(x->freed);
        if (x->name_index) {
            heap_mark_block(x->name_index);
            heap_mark_block(x->index_counts);
            for (uint32_t c = 0; c < kObjectNameChains; c++) {
                for (NameIndexEntry* e = x->name_index[c]; e; e = e->next) {
                    heap_mark_block(e);
                    heap_mark_block(e->name);
                }
            }
        }
    }
    for (uint32_t s = 0; s < o->slot_count; s++) push(vm, o->values[s]);
}

static void scan_array(ScriptVM* vm, ScriptArray* a) {
    if (!heap_mark_block(a)) return;
    heap_mark_block(a->buckets);
    heap_mark_block(a->dense);
    for (uint32_t c = 0; c < kArrayChains; c++) {
        for (ArrayEntry* e = a->buckets[c]; e; e = e->next) {
            heap_mark_block(e);
            push(vm, e->value);
        }
    }
    push_object(vm, a->prototype);
}

static void scan_class(ScriptVM* vm, ClassDescriptor* cls) {
    if (!cls || !heap_mark_block(cls)) return;
    push_object(vm, cls->prototype);
}

static void scan_host(ScriptVM* vm, HostObject* h) {
    if (!heap_mark_block(h)) return;
    scan_class(vm, h->descriptor);
    push_object(vm, h->properties);
    if (h->descriptor && h->descriptor->mark) h->descriptor->mark(h->descriptor, h->instance);
}

static void scan(ScriptVM* vm, const ScriptValue& v) {
    switch (v.tag) {
    case TagString: mark_string(vm, v.u.s); break;
    case TagArray: scan_array(vm, v.u.a); break;
    case TagObject: scan_object(vm, v.u.o); break;
    case TagHostObject: scan_host(vm, v.u.h); break;
    case TagFunction:
        if (heap_mark_block(v.u.f)) {
            heap_mark_block(v.u.f->code);
            push_object(vm, v.u.f->properties);
        }
        break;
    default: break;
    }
}

// A block is marked once it was reached in this mark phase; the mark stack
// holds only values of heap tags, whose blocks are scanned (and their
// children pushed) when popped. Everything reached is marked before the sweep.
static void drain(ScriptVM* vm) {
    QV_ASSERT(vm->in_collection);
    while (!vm->mark_stack.empty()) {
        ScriptValue v = vm->mark_stack.back();
        vm->mark_stack.pop_back();
        scan(vm, v);
    }
}

void heap_mark_value(ScriptVM* vm, const ScriptValue& value) {
    QV_ASSERT(vm->in_collection);  // mark procedures run only inside a collection
    push(vm, value);
    // Marks made from inside a mark procedure are drained by the caller.
}

// Frame layout (see interp): the lowest of a frame's four cells is the
// return position; the cell above it holds the with-list.
static void mark_stack_cells(ScriptVM* vm, ScriptValue* stack_pointer) {
    ScriptValue* end = vm->stack_base + vm->stack_cells;
    for (ScriptValue* cell = stack_pointer + 1; cell < end; cell++) {
        if (cell->tag == TagFrameLink) {
            ScriptValue* with_list = (ScriptValue*)cell[1].u.p;
            if (cell + 1 < end && with_list) {
                uint32_t* count = (uint32_t*)with_list;
                heap_mark_block(with_list);
                ScriptValue* items = (ScriptValue*)((char*)with_list + 8);
                for (uint32_t i = 0; i < *count; i++) push(vm, items[i]);
            }
            cell += 3;
            continue;
        }
        if (cell->tag != TagFrameInfo) push(vm, *cell);
        drain(vm);
    }
}

static void mark_roots(ScriptVM* vm, ScriptValue* stack_pointer) {
    for (uint32_t i = 0; i < vm->constant_count; i++) push(vm, vm->constants[i]);
    drain(vm);
    for (uint32_t i = 0; i < vm->atom_count; i++) {
        push(vm, vm->globals[i]);
        drain(vm);
    }
    for (ClassDescriptor* cls : vm->type_classes) scan_class(vm, cls);
    for (ClassDescriptor* cls : vm->registered_classes) scan_class(vm, cls);
    for (RootNode* n = vm->root_head; n; n = n->next) push(vm, n->value);
    for (const ScriptValue* cell : vm->temporary_roots) push(vm, *cell);
    for (ErrorJumpRecord* r = vm->error_chain; r; r = r->outer) push(vm, r->thrown);
    push(vm, vm->result);
    if (vm->out_of_memory_text) heap_mark_block(vm->out_of_memory_text);
    drain(vm);
    if (stack_pointer) mark_stack_cells(vm, stack_pointer);
    drain(vm);
}

namespace {

// Marks the collection as running for its whole extent, however it ends.
class CollectionScope {
public:
    explicit CollectionScope(ScriptVM* vm) : vm_(vm) { vm->in_collection = true; }
    ~CollectionScope() { vm_->in_collection = false; }
    CollectionScope(const CollectionScope&) = delete;
    CollectionScope& operator=(const CollectionScope&) = delete;

private:
    ScriptVM* vm_;
};

}  // namespace

// Answers false when the mark stack could not grow. A mark phase that ends
// early leaves no mark bit behind: the next collection skips the children
// of marked blocks, so a stale mark would free live ones.
static bool mark_phase(ScriptVM* vm, ScriptValue* stack_pointer) {
    vm->mark_stack.clear();
    try {
        vm->mark_stack.reserve(kMarkStackReserve);
        mark_roots(vm, stack_pointer);
        return true;
    } catch (const std::bad_alloc&) {
        heap_clear_marks(vm);
        vm->mark_stack.clear();
        return false;
    } catch (...) {  // a mark procedure that raised
        heap_clear_marks(vm);
        vm->mark_stack.clear();
        throw;
    }
}

void heap_collect(ScriptVM* vm, ScriptValue*, ScriptValue* stack_pointer) {
    if (vm->in_collection) return;  // a finaliser or mark procedure asked for one
    vm->heap.collections++;
    bool marked;
    {
        CollectionScope scope(vm);
        heap_check(vm);
        marked = mark_phase(vm, stack_pointer);
        if (marked) heap_sweep(vm);
    }
    // Raised outside the collection: the raise may allocate the error text.
    if (!marked) vm_raise_out_of_memory(vm);
}
