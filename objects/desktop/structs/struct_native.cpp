// Native images of structures: what a native call receives for a Struct,
// and Structs made again from native memory.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/corelib/class_support.h"
#include "engine/vm/ansi.h"
#include "objects/desktop/streams/string_stream.h"
#include "objects/desktop/structs/native_memory.h"
#include "objects/desktop/structs/struct_access.h"
#include "objects/desktop/structs/struct_class.h"

namespace {

// Structures that point at structures that point at ... end here: deeper
// slots keep the bytes of the copied memory (images) or read as undefined
// (Structs made from memory).
const int kMaxImageDepth = 64;

// Copies a Struct into native memory depth first, giving each pointed-at Struct an image of its
// own. active_ lists the structures under construction with their native bytes, so a pointer back
// to one of them reuses its address instead of recursing. Finished structures leave the list, so a
// Struct held by two sibling members is copied twice.
class ImageBuilder {
public:
    explicit ImageBuilder(ScriptVM* vm) : vm_(vm) {}

    bool Build(const StructData* data, NativeImage* image)
    {
        const StructLayout* layout = data->layout;
        image->size = layout->size;
        image->bytes = (uint8_t*)native_alloc(layout->size);
        if (!image->bytes) return false;
        // Copying starts at the layout's base, so a view of a nested member yields only its own
        // part. Slots that FillSlot leaves alone keep these copied bytes.
        std::memcpy(image->bytes, data->storage->memory + layout->base, layout->size);
        // Entered before the slots are filled, so that members pointing back at this structure
        // find its address.
        active_.push_back({data, image->bytes});
        bool filled = FillSlots(layout, layout->base, image);
        active_.pop_back();
        if (!filled) {
            // FreeNativeImage leaves bytes alone, so they are freed separately and the pointer is
            // cleared to keep a caller from freeing them again.
            FreeNativeImage(image);
            native_free(image->bytes);
            image->bytes = nullptr;
        }
        return filled;
    }

private:
    // base stays that of the outermost structure through the recursion, because offsets are
    // absolute while the image starts at base. With base 16, a member at offset 24 has its slot at
    // byte 8.
    bool FillSlots(const StructLayout* layout, uint32_t base, NativeImage* image)
    {
        for (const StructMember* m = layout->members; m; m = m->next) {
            for (const StructLayout* element : m->elements)
                if (!FillSlots(element, base, image)) return false;
            for (size_t i = 0; i < m->cells.size(); ++i) {
                uint8_t* slot = image->bytes + (m->offset - base) + 4 * i;
                // Without the pointer bit the kind names the target: char* leaves kStructChar, a
                // plain pointer leaves 0.
                if (!FillSlot(m->kind & ~kStructPointer, m->cells[i], slot, image)) return false;
            }
        }
        return true;
    }

    // Copies n bytes into a new native buffer, which the image owns from then on, and writes its
    // 32-bit address into the slot. On failure the slot is unchanged.
    bool PointAt(uint8_t* slot, NativeImage* image, const void* bytes, size_t n)
    {
        void* buffer = native_alloc(n);
        if (!buffer) return false;
        std::memcpy(buffer, bytes, n);
        image->buffers.push_back(buffer);
        uint32_t address = native_address(buffer);
        std::memcpy(slot, &address, 4);
        return true;
    }

    // Fills one slot from its cell; false only when memory runs out.
    bool FillSlot(uint32_t target, const ScriptValue& cell, uint8_t* slot, NativeImage* image)
    {
        if (cell.tag == TagBoolean || cell.tag == TagInteger) {
            // PointAt takes the first bytes of v, which on a little-endian machine are the low
            // ones: 300 through a char pointer stores 44, and -1 stores 255.
            uint64_t v = cell.tag == TagBoolean ? (uint64_t)(cell.u.b != 0) : (uint64_t)cell.u.i;
            if (target & kStructCharKinds) return PointAt(slot, image, &v, 1);
            if (target & kStructShortKinds) return PointAt(slot, image, &v, 2);
            if (target & (kStructInt | kStructUnsignedInt)) return PointAt(slot, image, &v, 4);
            if (target & (kStructInt64 | kStructUnsignedInt64)) return PointAt(slot, image, &v, 8);
            if (target == kStructBoolean) {
                uint32_t flag = v != 0;
                return PointAt(slot, image, &flag, 4);
            }
            if (target == 0) std::memcpy(slot, &v, 4);  // the value is the pointer
            // Float, double and structure targets do not take integers; the slot keeps its copied
            // bytes and this is no failure.
            return true;
        }
        if (cell.tag == TagString) {
            const ScriptString* s = cell.u.s;
            if (target & kStructCharKinds) {
                // One byte is added for the terminator and held back from the conversion, so the
                // last byte stays zero: "abc" is passed as 4 bytes.
                std::string text(ansi_from_utf16(s->text, s->length, nullptr, 0) + 1, '\0');
                ansi_from_utf16(s->text, s->length, &text[0], text.size() - 1);
                return PointAt(slot, image, text.data(), text.size());
            }
            if (target & kStructShortKinds) {
                std::u16string text(s->text ? s->text : u"", s->length);
                // The terminator is copied along, so "abc" takes (3 + 1) * 2 = 8 bytes.
                return PointAt(slot, image, text.c_str(), (text.size() + 1) * sizeof(char16_t));
            }
            return true;
        }
        if (cell.tag == TagDouble) {
            if (target == kStructFloat) {
                float f = (float)cell.u.d;
                return PointAt(slot, image, &f, 4);
            }
            if (target == kStructDouble) return PointAt(slot, image, &cell.u.d, 8);
            return true;
        }
        // The stream's bytes are passed without a terminator. An empty stream has nothing to point
        // at and leaves the slot as copied.
        if (MemoryStream* stream = StringStream_StreamOf(vm_, cell)) {
            if (stream->Length() == 0) return true;
            return PointAt(slot, image, stream->Bytes().data(), stream->Length());
        }
        if (const StructData* nested = Struct_DataOf(vm_, cell)) {
            for (const auto& entry : active_)
                if (entry.first == nested) {  // a structure that points at itself
                    uint32_t address = native_address(entry.second);
                    std::memcpy(slot, &address, 4);
                    return true;
                }
            // The list's length is the current nesting depth, so long chains that never repeat a
            // structure also come to an end.
            if (active_.size() >= kMaxImageDepth) return true;
            // Build adds only to the new image's own vectors, so the pointer to back() stays valid
            // during the call. Later growth moves the records but not the bytes the slots point
            // at.
            image->nested.emplace_back();
            if (!Build(nested, &image->nested.back())) {
                // The failed Build has already freed its own memory, so only the record is
                // dropped; the false result makes the outer Build free the rest.
                image->nested.pop_back();
                return false;
            }
            uint32_t address = native_address(image->nested.back().bytes);
            std::memcpy(slot, &address, 4);
        }
        return true;
    }

    ScriptVM* vm_;
    std::vector<std::pair<const StructData*, uint8_t*>> active_;
};

// Copied bytewise because a small alignment limit can put a pointer slot at an address that is no
// multiple of 4.
uint32_t slot_address(const uint8_t* memory, uint32_t offset)
{
    uint32_t address;
    std::memcpy(&address, memory + offset, 4);
    return address;
}

// Copies the bytes since the address may be unaligned for T; sizeof(T) bytes must be readable
// there.
template <class T>
T read_at(uint32_t address)
{
    T value;
    std::memcpy(&value, native_pointer(address), sizeof value);
    return value;
}

void make_struct_from_native(ScriptVM* vm, const StructData* model, uint32_t address, uint32_t size,
                             ScriptValue* result, int depth);

// The value a pointer cell gets back from native memory, led by the model's
// value of the same cell.
void value_through_pointer(ScriptVM* vm, uint32_t target, const ScriptValue& model, uint32_t address,
                           ScriptValue* out, int depth)
{
    *out = value_undefined();
    if (address == 0 || model.tag == TagNull) {
        *out = value_null();
        return;
    }
    // The model value's type decides what kind of value comes back, and the target decides how
    // many bytes are read. An integer in an int pointer cell reads 4 bytes; in a plain pointer
    // cell the address itself is returned.
    switch (model.tag) {
    case TagBoolean:
    case TagInteger:
        if (target == kStructChar) *out = value_int(read_at<int8_t>(address));
        else if (target == kStructUnsignedChar) *out = value_int(read_at<uint8_t>(address));
        else if (target == kStructShort) *out = value_int(read_at<int16_t>(address));
        else if (target == kStructUnsignedShort) *out = value_int(read_at<uint16_t>(address));
        else if (target == kStructInt || target == kStructBoolean) *out = value_int(read_at<int32_t>(address));
        else if (target == kStructUnsignedInt) *out = value_int(read_at<uint32_t>(address));
        else if (target & (kStructInt64 | kStructUnsignedInt64)) *out = value_int(read_at<int64_t>(address));
        else *out = value_int(address);
        return;
    case TagString:
        // The length comes from the terminator, so the native side must leave zero-terminated
        // text. Targets that are neither char nor short give an empty string.
        if (target & kStructCharKinds) {
            const char* text = (const char*)native_pointer(address);
            string_from_ansi(vm, out, text, std::strlen(text));
        } else if (target & kStructShortKinds) {
            const char16_t* text = (const char16_t*)native_pointer(address);
            size_t n = 0;
            while (text[n]) ++n;
            set_text(vm, out, text, n);
        } else {
            set_text(vm, out, u"", 0);
        }
        return;
    case TagDouble:
        if (target == kStructFloat) *out = value_double(read_at<float>(address));
        else if (target == kStructDouble) *out = value_double(read_at<double>(address));
        else *out = value_double(0.0);
        return;
    default: break;
    }
    // Native memory carries no length, so as many bytes are read back as the model's stream holds.
    if (MemoryStream* stream = StringStream_StreamOf(vm, model)) {
        StreamFromBytes(vm, out, native_pointer(address), stream->Length());
        return;
    }
    if (const StructData* nested = Struct_DataOf(vm, model)) {
        // No list of visited structures is kept here: a model that points at itself, with non-null
        // pointers, becomes a chain of separate Structs until the depth limit ends it.
        if (depth < kMaxImageDepth)
            make_struct_from_native(vm, nested, address, nested->layout->size, out, depth + 1);
    }
}

// Walks the model's layout and the copy's side by side (the copy has the
// same shape) and rebuilds the copy's pointer cells.
void rebuild_cells(ScriptVM* vm, const StructLayout* model, StructLayout* copy, const uint8_t* memory, int depth)
{
    // Members pair up by position, and the model's cell at the same index guides the new value.
    // Offsets come from the copy, whose layout starts at 0 like its memory.
    const StructMember* m = model->members;
    for (StructMember* c = copy->members; c && m; c = c->next, m = m->next) {
        for (size_t k = 0; k < c->elements.size(); ++k) rebuild_cells(vm, m->elements[k], c->elements[k], memory, depth);
        for (size_t i = 0; i < c->cells.size(); ++i) {
            ScriptValue value;
            value_through_pointer(vm, c->kind & ~kStructPointer, m->cells[i],
                                  slot_address(memory, c->offset + 4 * (uint32_t)i), &value, depth);
            c->cells[i] = value;
        }
    }
}

// With only a type name there are no model values to say what the pointers lead to, so none is
// followed; a null pointer becomes 0.
void pointers_as_integers(StructLayout* layout, const uint8_t* memory)
{
    for (StructMember* m = layout->members; m; m = m->next) {
        for (StructLayout* element : m->elements) pointers_as_integers(element, memory);
        for (size_t i = 0; i < m->cells.size(); ++i)
            m->cells[i] = value_int(slot_address(memory, m->offset + 4 * (uint32_t)i));
    }
}

// result := a Struct over a new storage holding size bytes from address and
// the layout (taken over).
StructData* bind_new_struct(ScriptVM* vm, StructLayout* layout, uint32_t address, ScriptValue* result)
{
    ClassDescriptor* cls = class_registered(vm, "Struct");
    uint8_t* memory = cls ? (uint8_t*)calloc(layout->size ? layout->size : 1, 1) : nullptr;
    // A missing Struct class returns null with the result untouched, while a failed allocation
    // raises. The layout was handed over, so it is released in both cases.
    if (!memory) {
        struct_layout_release(layout);
        if (cls) vm_raise_out_of_memory(vm);
        return nullptr;
    }
    std::memcpy(memory, native_pointer(address), layout->size);
    StructStorage* storage = (StructStorage*)malloc(sizeof(StructStorage));
    if (!storage) {
        free(memory);
        struct_layout_release(layout);
        vm_raise_out_of_memory(vm);
    }
    storage->memory = memory;
    storage->refs = 1;
    try {
        // If struct_bind throws, it has already dropped the references it took, so only this
        // function's own remain to be released.
        struct_bind(vm, cls, storage, layout, result);
    } catch (...) {
        struct_storage_release(storage);
        struct_layout_release(layout);
        throw;
    }
    struct_storage_release(storage);
    struct_layout_release(layout);
    // The pointer belongs to the Struct in result and is valid only as long as that object lives.
    return Struct_DataOf(vm, *result);
}

void make_struct_from_native(ScriptVM* vm, const StructData* model, uint32_t address, uint32_t size,
                             ScriptValue* result, int depth)
{
    *result = value_undefined();
    if (size != model->layout->size) return;
    StructLayout* copy = nullptr;
    // The new memory holds just this structure, so the copied layout is moved back to 0: for a
    // model at base 16, offset 24 becomes 8. Cells start undefined and are rebuilt after the bind.
    with_native_memory(vm, [&] { copy = struct_layout_copy(model->layout, -(int64_t)model->layout->base, false); });
    TemporaryRoots roots(vm);
    // Rebuilding the cells creates more script objects. Rooting the result keeps the new Struct
    // alive meanwhile, and marking it reaches the cells filled so far.
    roots.add(result);
    StructData* data = bind_new_struct(vm, copy, address, result);
    if (data) rebuild_cells(vm, model->layout, data->layout, data->storage->memory, depth);
}

}  // namespace

// The text is parsed anew on each call with the current alignment limit, so one name can give
// different sizes after the limit changes.
uint32_t StructTypeSize(ScriptVM* vm, const char* name)
{
    StructLayout* layout = nullptr;
    with_native_memory(vm, [&] { layout = ParseNamedStructType(vm, name, StructAlignLimit()); });
    uint32_t size = layout ? layout->size : 0;
    struct_layout_release(layout);
    return size;
}

// The image is reset without freeing, so it must not still own buffers from an earlier use.
bool StructToNative(ScriptVM* vm, const StructData* data, NativeImage* image)
{
    *image = NativeImage();
    bool made = false;
    with_native_memory(vm, [&] { made = ImageBuilder(vm).Build(data, image); });
    return made;
}

// Nested images lose their buffers before their bytes, and the lists are cleared, so a second call
// finds nothing to free.
void FreeNativeImage(NativeImage* image)
{
    for (void* buffer : image->buffers) native_free(buffer);
    image->buffers.clear();
    for (NativeImage& nested : image->nested) {
        FreeNativeImage(&nested);
        native_free(nested.bytes);
    }
    image->nested.clear();
}

void StructFromNative(ScriptVM* vm, const ScriptValue& model_or_name, uint32_t address, uint32_t size,
                      ScriptValue* result)
{
    *result = value_undefined();
    if (const StructData* model = Struct_DataOf(vm, model_or_name)) {
        make_struct_from_native(vm, model, address, size, result, 0);
        return;
    }
    if (model_or_name.tag != TagString) return;
    char* name = string_to_ansi(vm, model_or_name);
    StructLayout* layout = nullptr;
    // The name is a separate copy that must be freed even when parsing throws.
    try {
        with_native_memory(vm, [&] { layout = ParseNamedStructType(vm, name, StructAlignLimit()); });
    } catch (...) {
        vm_free(name);
        throw;
    }
    vm_free(name);
    if (!layout) return;
    // bind_new_struct has not taken the layout over yet, so a size mismatch must release it here;
    // the result stays undefined.
    if (layout->size != size) {
        struct_layout_release(layout);
        return;
    }
    TemporaryRoots roots(vm);
    roots.add(result);
    // From here on the layout belongs to the new Struct and is reached through its data. It was
    // freshly parsed, so its offsets start at 0 and apply to the new memory directly.
    if (StructData* data = bind_new_struct(vm, layout, address, result))
        pointers_as_integers(data->layout, data->storage->memory);
}
