// Any text as a structure type text: parsing fails cleanly or gives a
// layout whose members all lie inside the structure.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/corelib/corelib.h"
#include "engine/vm/string.h"
#include "engine/vm/vm.h"
#include "objects/desktop/structs/struct_layout.h"

namespace {

// One VM serves every input, made on the first call and kept for the life of the process. Its
// globals P and S hold type texts, so an input can reach named types and, through S, a cycle the
// parser has to end.
ScriptVM* fuzz_vm()
{
    static ScriptVM* vm = [] {
        ScriptVM* made = vm_create(kVmDefaultStackCells, 2, 0, 0, nullptr);
        // Named member types for the texts to refer to, one of them naming itself.
        static const char16_t point[] = u"<P><x type=\"int\"></x><y type=\"char\" count=\"3\"></y></P>";
        static const char16_t self[] = u"<S><s type=\"S\"></s></S>";
        uint32_t p = atom_intern(made, "P"), s = atom_intern(made, "S");
        // The length in char16_t units, without the closing zero.
        string_make_static(&made->globals[p], made, point, sizeof point / 2 - 1);
        string_make_static(&made->globals[s], made, self, sizeof self / 2 - 1);
        return made;
    }();
    return vm;
}

// Offsets count from the start of the whole image, so a nested layout is checked against its
// member's range: a member at 4 with 16 bytes allows 4 to 20. Sums are made in 64 bits so they
// cannot wrap, and abort makes the fuzzer report the input.
void check_inside(const StructLayout* layout, uint64_t start, uint64_t end)
{
    if (layout->base < start || layout->base + (uint64_t)layout->size > end) std::abort();
    for (const StructMember* m = layout->members; m; m = m->next) {
        if (m->offset < layout->base || m->offset + (uint64_t)m->size > layout->base + (uint64_t)layout->size)
            std::abort();
        // struct_get_member indexes the cells after checking only the element count.
        if (m->is_pointer && m->cells.size() != m->element_count()) std::abort();
        for (const StructLayout* element : m->elements) check_inside(element, m->offset, m->offset + (uint64_t)m->size);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    static const uint32_t limits[] = {1, 2, 4, 8, 16};
    // The first byte picks the alignment limit, 7 giving limits[2] = 4; the remaining bytes become
    // one text unit each.
    uint32_t align = limits[data[0] % 5];
    std::u16string text(data + 1, data + size);
    ScriptVM* vm = fuzz_vm();
    StructLayout* layout = ParseStructType(vm, text, align);
    if (layout) {
        check_inside(layout, 0, layout->size);
        struct_layout_release(layout);
    }
    return 0;
}
