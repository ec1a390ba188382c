/*
 * Exercises host classes in a script VM: native instance data, property and method procedures,
 * instance tests, finalizing and marking. SetUp appends two registrars to the core list and
 * creates the VM from it, so Fake and Other exist before a test body runs. The Fake procedures
 * report into the fixture's Counters through g_counters, and the tests compare those counts after
 * explicit collections or after destroying the VM.
 */
#include <string>
#include <vector>

#include "engine/corelib/corelib.h"
#include "engine/vm/calls.h"
#include "engine/vm/class.h"
#include "engine/vm/convert.h"
#include "engine/vm/gc.h"
#include "engine/vm/interp_ops.h"
#include "engine/vm/object.h"
#include "engine/vm/property.h"
#include "engine/vm/tests/vm_fixture.h"

// A counting fake host class: one int of instance data, a class-data table
// that the delete procedure reads (so it must still exist when instances die).
struct Counters {
    int deleted = 0;
    int class_data_freed = 0;
    int deleted_after_class_data = 0;
    int marks = 0;
};
// SetUp must set this before vm_create, because register_fake copies it into the class data.
static Counters* g_counters;  // test-only observation point

// Created by register_fake and deleted through the descriptor's free_class_data. Procedures reach
// it by cls->class_data, so it has to outlive the last instance.
struct FakeClassData {
    Counters* counters;
    bool freed;
    ScriptValue held;  // a value the native data keeps alive through the mark proc
};

static void fake_delete(ClassDescriptor* cls, void* instance) {
    if (!instance) return;
    FakeClassData* data = (FakeClassData*)cls->class_data;
    if (!data || data->freed) g_counters->deleted_after_class_data++;
    g_counters->deleted++;
    vm_free(instance);
}
static void fake_free_data(void* data) {
    ((FakeClassData*)data)->freed = true;
    g_counters->class_data_freed++;
    delete (FakeClassData*)data;
}
static void fake_mark(ClassDescriptor* cls, void* instance) {
    g_counters->marks++;
    // The value comes from the class data, not the instance, so a null instance works too. It
    // stays undefined until a test stores an object there.
    heap_mark_value(cls->vm, ((FakeClassData*)cls->class_data)->held);
}
static int fake_method(ScriptVM* vm, ClassDescriptor*, void* instance, uint32_t atom, ScriptValue* result,
                       ScriptValue*) {
    if (atom == vm->atom_to_string) {
        string_from_cstr(vm, result, instance ? "fake instance" : "fake class");
        return 1;
    }
    // 0 means "not answered": result is left alone and the caller may try something else.
    return 0;
}
static int fake_property(ScriptVM* vm, ClassDescriptor*, void* instance, uint32_t atom, int set, ScriptValue* value) {
    // Returning 0 disowns the name and the lookup goes on to the class prototype; the color
    // property in the first test is found that way.
    if (atom != atom_intern(vm, "size")) return 0;
    if (set) {
        // Without an instance a write is accepted but stored nowhere, and a read gives -1.
        if (instance) *(int*)instance = (int)value_as_int64(vm, *value);
    } else {
        *value = value_int(instance ? *(int*)instance : -1);
    }
    return 1;
}
static void fake_new(ScriptVM* vm, ClassDescriptor* cls, ScriptValue*, ScriptValue* result) {
    // The instance owns this block. fake_delete hands it to vm_free, so it has to come from
    // vm_malloc.
    int* data = (int*)vm_malloc(vm, sizeof(int));
    *data = 0;
    class_bind(vm, result, cls, data);
}
static void register_fake(ScriptVM* vm) {
    ClassDescriptor* cls = class_define(vm);
    cls->method = fake_method;
    cls->property = fake_property;
    cls->construct = fake_new;
    cls->destroy = fake_delete;
    cls->mark = fake_mark;
    cls->class_data = new FakeClassData{g_counters, false, value_undefined()};
    cls->free_class_data = fake_free_data;
    class_bind_global(vm, cls, "Fake");
}
static void register_other(ScriptVM* vm) {
    ClassDescriptor* cls = class_define(vm);
    cls->construct = HostObject_NewEmpty;
    cls->call = HostObject_CallEmpty;
    class_bind_global(vm, cls, "Other");
}

class ClassTest : public VmTest {
protected:
    void SetUp() override {
        g_counters = &counters;
        ClassRegistrarList core = corelib_registrars();
        // Core classes come first, then the two test classes. The list is kept in a member, so its
        // storage lasts as long as the fixture.
        std::vector<ClassRegistrar> list(core.registrars, core.registrars + core.count);
        list.push_back(register_fake);
        list.push_back(register_other);
        registrars = list;
        ClassRegistrarList l{registrars.data(), registrars.size()};
        vm = vm_create(kVmDefaultStackCells, 2, 0, 0, &l);
        ASSERT_NE(vm, nullptr);
        vm_set_trace_sink(vm, capture, &trace);
    }
    void TearDown() override {
        // A test that destroys the VM itself sets vm to null, which prevents a second destroy
        // here.
        if (vm) vm_destroy(vm);
    }
    ScriptValue make_fake() {
        ScriptValue args[1] = {value_int(0)};
        EXPECT_EQ(vm_construct(vm, "Fake", args), 1);
        // Until the caller stores it, the object is held by vm->result alone; the next make_fake
        // overwrites that cell and leaves it garbage.
        return vm->result;
    }
    Counters counters;
    std::vector<ClassRegistrar> registrars;
};

TEST_F(ClassTest, InstancesBindDataAndProperties) {
    ScriptValue fake = make_fake();
    ASSERT_EQ(fake.tag, TagHostObject);
    uint32_t size = atom_intern(vm, "size");
    EXPECT_EQ(vm_put_property(vm, fake, size, value_int(12), vm->sp, nullptr), 1);
    ScriptValue out;
    EXPECT_EQ(vm_get_property(vm, fake, size, &out, vm->sp, nullptr), 1);
    EXPECT_EQ(out.u.i, 12);
    // A property stored on the class object lands in the class prototype and
    // shows through every instance.
    ScriptValue cls = vm_global(vm, "Fake");
    uint32_t color = atom_intern(vm, "color");
    object_put_property(vm, cls.u.h->descriptor->prototype, color, value_int(3));
    EXPECT_EQ(vm_get_property(vm, fake, color, &out, vm->sp, nullptr), 1);
    value_to_string(vm, fake, &out);
    EXPECT_EQ(text_of(out), "fake instance");
    EXPECT_EQ(value_is_instance_of(fake, vm, "Fake"), 1);
    EXPECT_EQ(value_is_instance_of(fake, vm, "Other"), 0);
}

TEST_F(ClassTest, InstanceTestUsesTheRegisteredClassNotTheCurrentGlobal) {
    ScriptValue fake = make_fake();
    vm_global(vm, "Other") = vm_global(vm, "Fake");  // Other = Fake
    // Both globals now hold the Fake class object, yet the answers differ: the name is resolved to
    // the class registered under it.
    EXPECT_EQ(value_is_instance_of(fake, vm, "Other"), 0);
    EXPECT_EQ(value_is_instance_of(fake, vm, "Fake"), 1);
}

TEST_F(ClassTest, StaticClassConstructsItself) {
    ScriptValue args[1] = {value_int(0)};
    ASSERT_EQ(vm_construct(vm, "Other", args), 1);
    EXPECT_EQ(vm->result.u.h->descriptor, vm_global(vm, "Other").u.h->descriptor);
    EXPECT_EQ(vm->result.u.h->instance, nullptr);
    EXPECT_EQ(vm_construct(vm, "NoSuchClass", args), 0);
}

TEST_F(ClassTest, UnreachableInstancesAreFinalizedOnceAndMarked) {
    make_fake();
    make_fake();
    ScriptValue kept = make_fake();
    vm_global(vm, "kept") = kept;
    // The cell still refers to the third object; clearing it leaves the global as its holder. The
    // first two lost theirs when the next construction overwrote the cell.
    vm->result = value_undefined();
    heap_collect(vm, nullptr, vm->sp);
    EXPECT_EQ(counters.deleted, 2);
    EXPECT_GT(counters.marks, 0);
    // A second pass must not finalize the same two again. Destroying the VM then finalizes the
    // third, giving 3.
    heap_collect(vm, nullptr, vm->sp);
    EXPECT_EQ(counters.deleted, 2);
    vm_destroy(vm);
    vm = nullptr;
    EXPECT_EQ(counters.deleted, 3);
    EXPECT_EQ(counters.class_data_freed, 1);
    EXPECT_EQ(counters.deleted_after_class_data, 0);
}

TEST_F(ClassTest, ClassesStayPinnedWhenTheirGlobalIsOverwritten) {
    ClassDescriptor* string_class = vm->type_classes[TagString];
    ScriptObject* proto = string_class->prototype;
    uint32_t marker = atom_intern(vm, "marker");
    object_put_property(vm, proto, marker, value_int(77));
    vm_global(vm, "String") = value_null();
    vm_global(vm, "Fake") = value_null();
    vm->type_classes[TagString] = nullptr;  // even without the per-type slot
    heap_collect(vm, nullptr, vm->sp);
    // Had the prototype been swept, new objects would be likely to take over its block and the
    // marker 77 would be lost.
    for (int i = 0; i < 1000; i++) object_new(vm);
    ScriptValue out;
    EXPECT_EQ(object_get_property(vm, proto, marker, &out), 1);
    EXPECT_EQ(out.u.i, 77);
    vm->type_classes[TagString] = string_class;
    EXPECT_EQ(counters.class_data_freed, 0);
}

TEST_F(ClassTest, MarkProcedureKeepsNativelyHeldValues) {
    ClassDescriptor* cls = vm_global(vm, "Fake").u.h->descriptor;
    // Only the native class data will refer to this object, so its survival depends on fake_mark.
    ScriptObject* held = object_new(vm);
    object_put_property(vm, held, atom_intern(vm, "v"), value_int(9));
    ((FakeClassData*)cls->class_data)->held = value_object(held);
    vm_global(vm, "inst") = make_fake();
    heap_collect(vm, nullptr, vm->sp);
    for (int i = 0; i < 200; i++) object_new(vm);
    ScriptValue out;
    EXPECT_EQ(object_get_property(vm, held, atom_intern(vm, "v"), &out), 1);
}

// ToPrimitive asks a host object's toString and then its valueOf. When the
// first releases the instance (as `delete` on its variable does), the second
// is asked without an instance, never with the freed one.
static ScriptValue* g_releasing_cell;
static std::vector<void*> g_value_of_instances;
static int releasing_method(ScriptVM* vm, ClassDescriptor*, void* instance, uint32_t atom, ScriptValue* result,
                            ScriptValue*) {
    if (atom == vm->atom_to_string) {
        // Releasing the cell frees the instance; returning 0 afterwards gives no string, so the
        // conversion moves on to valueOf.
        interp_release(vm, g_releasing_cell);
        return 0;
    }
    if (atom != vm->atom_value_of) return 0;
    g_value_of_instances.push_back(instance);
    *result = value_int(5);
    return 1;
}

TEST_F(ClassTest, ConversionAsksAgainAfterAReleasingToString) {
    ClassDescriptor* cls = class_define(vm);
    cls->method = releasing_method;
    cls->destroy = HostObject_FreeData;
    ScriptValue object;
    // The local and the global are two values for one host object. releasing_method empties the
    // global while the conversion still works from the local.
    class_bind(vm, &object, cls, vm_malloc(vm, sizeof(int)));
    vm_global(vm, "held") = object;
    g_releasing_cell = &vm_global(vm, "held");
    g_value_of_instances.clear();
    ScriptValue out = value_undefined();
    EXPECT_EQ(protect([&] { value_to_primitive(vm, object, &out, kHintString); }), 1) << vm->message;
    // A single null entry: valueOf was asked once, without the freed pointer. Its 5 becomes the
    // result although the hint asked for a string.
    EXPECT_EQ(g_value_of_instances, std::vector<void*>{nullptr});
    EXPECT_EQ(out.u.i, 5);
    EXPECT_EQ(vm_global(vm, "held").tag, TagUndefined);
}
