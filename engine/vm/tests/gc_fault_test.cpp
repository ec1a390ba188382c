// Collections that run out of native memory. Every operator new of this
// program can be made to fail (FailingAllocations), which is how the
// collector's own vectors (the mark stack, the sweep's list of dying class
// descriptors) fail to grow.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "engine/vm/array.h"
#include "engine/vm/class.h"
#include "engine/vm/gc.h"
#include "engine/vm/object.h"
#include "engine/vm/tests/failing_allocations.h"
#include "engine/vm/tests/vm_fixture.h"

namespace {

class GcFaultTest : public VmTest {
protected:
    // One collection under a host entry with `succeeding` allocations left.
    int collect_with(long succeeding) {
        FailingAllocations limit(succeeding);
        return protect([&] { heap_collect(vm, nullptr, vm->sp); });
    }
};

// An array of many objects, each holding an object with a string: marking
// the array pushes all its elements at once.
struct Wide {
    ScriptValue array;
    std::vector<ScriptObject*> children;
    std::vector<void*> blocks;  // every block the structure is made of
};

void widen(ScriptVM* vm, Wide* w, int to) {
    uint32_t child_atom = atom_intern(vm, "child"), v_atom = atom_intern(vm, "v");
    for (int i = (int)w->children.size(); i < to; i++) {
        ScriptObject* parent = object_new(vm);
        array_add_element(vm, w->array, value_object(parent), (uint64_t)i);
        ScriptObject* child = object_new(vm);
        object_put_property(vm, parent, child_atom, value_object(child));
        ScriptValue text;
        string_from_cstr(vm, &text, ("n" + std::to_string(i)).c_str());
        object_put_property(vm, child, v_atom, text);
        w->children.push_back(child);
        for (void* b : {(void*)parent, (void*)parent->values, (void*)child, (void*)child->values, (void*)text.u.s,
                        (void*)text.u.s->text})
            w->blocks.push_back(b);
    }
}

TEST_F(GcFaultTest, MarkingThatRunsOutOfMemoryLeavesNoMarkAndFreesNothingLive) {
    const int small = 5000, large = 40000;
    // The mark stack fails to grow past what the small structure needed, at
    // once or after one or two more doublings: always while it marks the
    // array's elements.
    for (long succeeding : {0L, 1L, 2L}) {
        TearDown();
        SetUp();
        Wide w;
        array_new(&w.array, vm, 0);
        vm_global(vm, "wide") = w.array;
        widen(vm, &w, small);
        ASSERT_EQ(collect_with(-1), 1) << vm->message;
        widen(vm, &w, large);
        w.blocks.push_back(w.array.u.a);
        w.blocks.push_back(w.array.u.a->cells);  // filled in ascending order: packed
        EXPECT_EQ(collect_with(succeeding), 0) << succeeding;
        EXPECT_STREQ(vm->message, "Runtime error: Out of memory");
        int marked = 0;
        for (void* b : w.blocks) marked += heap_is_marked(b);
        EXPECT_EQ(marked, 0) << "after failing with " << succeeding << " allocations left";
        // The next collection succeeds and keeps the whole structure: none
        // of its memory is handed out again.
        ASSERT_EQ(collect_with(-1), 1) << vm->message;
        for (int i = 0; i < 2 * large; i++) object_new(vm);
        uint32_t v_atom = atom_intern(vm, "v");
        int intact = 0;
        for (int i = 0; i < large; i++) {
            ScriptValue* v = object_find_slot(vm, w.children[i], v_atom);
            intact += v && v->tag == TagString && text_of(*v) == "n" + std::to_string(i);
        }
        EXPECT_EQ(intact, large) << succeeding;
    }
}

TEST_F(GcFaultTest, SweepFinalisesClassDescriptorsWithoutAllocating) {
    ASSERT_EQ(collect_with(-1), 1);  // the mark stack has its room now
    int freed = 0;
    for (int i = 0; i < 300; i++) {
        ClassDescriptor* cls = class_define(vm);  // garbage at once
        cls->class_data = &freed;
        cls->free_class_data = [](void* data) { ++*(int*)data; };
    }
    EXPECT_EQ(collect_with(0), 1) << vm->message;
    EXPECT_EQ(freed, 300);
    // The heap is whole: it allocates and collects as before.
    for (int i = 0; i < 1000; i++) object_new(vm);
    EXPECT_EQ(collect_with(-1), 1);
}

}  // namespace
