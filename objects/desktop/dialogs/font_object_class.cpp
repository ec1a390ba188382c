// The FontObject class. Its properties read and write the font record; the
// class object has no record but still lists the system's fonts.
#include "objects/desktop/dialogs/font_object_class.h"

#include <cstring>
#include <memory>

#include "engine/corelib/class_support.h"
#include "engine/vm/array.h"
#include "engine/vm/class.h"
#include "engine/vm/convert.h"
#include "objects/desktop/dialogs/font_families.h"
#include "objects/desktop/host_text.h"

namespace {

// The values index kMemberNames, and class_member_index answers the same positions, so both lists
// must keep one order. MEMBER_COUNT stays last because it sizes the table.
enum FontMember { MEMBER_NAME, MEMBER_COLOR, MEMBER_BOLD, MEMBER_ITALIC, MEMBER_UNDERLINE, MEMBER_SIZE, MEMBER_COUNT };
const char* const kMemberNames[MEMBER_COUNT] = {"name", "color", "bold", "italic", "underline", "size"};

void read_member(ScriptVM* vm, const FontRecord& font, int member, ScriptValue* value)
{
    switch (member) {
    case MEMBER_NAME: host_text_from_ansi(vm, value, FontFaceName(font.log_font)); return;
    case MEMBER_COLOR: *value = value_int(font.colour); return;
    case MEMBER_BOLD: *value = value_bool(FontIsBold(font.log_font)); return;
    case MEMBER_ITALIC: *value = value_bool(font.log_font.italic != 0); return;
    case MEMBER_UNDERLINE: *value = value_bool(font.log_font.underline != 0); return;
    default: *value = value_int(font.size); return;
    }
}

// Name, colour and size accept just their own type and silently keep the old value otherwise. The
// three style flags convert a value of any type to a boolean.
void write_member(ScriptVM* vm, FontRecord* font, int member, const ScriptValue& value)
{
    switch (member) {
    case MEMBER_NAME:
        if (value.tag == TagString) SetFontFaceName(font->log_font, host_text_to_ansi(vm, value));
        return;
    case MEMBER_COLOR:
        if (value.tag == TagInteger) font->colour = (uint32_t)value.u.i;
        return;
    case MEMBER_BOLD: SetFontBold(font->log_font, value_to_boolean(vm, value) != 0); return;
    case MEMBER_ITALIC: font->log_font.italic = value_to_boolean(vm, value) ? 1 : 0; return;
    case MEMBER_UNDERLINE: font->log_font.underline = value_to_boolean(vm, value) ? 1 : 0; return;
    default:
        // The size alone changes here. log_font.height is left as it is, because choose_font and
        // FontObjectToLogFont compute it from the size for the resolution in use.
        if (value.tag == TagInteger) font->size = (int32_t)value.u.i;
        return;
    }
}

int FontObject_property(ScriptVM* vm, ClassDescriptor* cls, void* instance, uint32_t atom, int set,
                        ScriptValue* value)
{
    int member = class_member_index(cls, atom, MEMBER_COUNT);
    // Unknown names, and known ones asked of an object without a record, go to the default
    // handling, so the cast below never meets a null instance.
    if (member < 0 || !instance) return vm_default_property(vm, cls, instance, atom, set, value);
    FontRecord* font = (FontRecord*)instance;
    if (set) write_member(vm, font, member, *value);
    else read_member(vm, *font, member, value);
    return 1;
}

// getFonts(charset, face): the full names of the matching fonts, null
// when there are none.
void get_fonts(ScriptVM* vm, ScriptValue* args, ScriptValue* result)
{
    ScriptValue char_set = proc_arg(args, 1), face = proc_arg(args, 2);
    std::string face_name = face.tag == TagString ? host_text_to_ansi(vm, face) : std::string();
    // Cut to what a face name field can hold beside its terminator.
    if (face_name.size() > kMaxFaceName) face_name.resize(kMaxFaceName);
    std::vector<std::string> names;
    with_native_memory(vm, [&] {
        // Only the low byte of the number counts, so 258 asks for character set 2. Anything but an
        // integer asks for the default set.
        names = ListFontNames(char_set.tag == TagInteger ? (uint8_t)char_set.u.i : kDefaultCharSet, face_name);
    });
    if (names.empty()) {
        *result = value_null();
        return;
    }
    host_text_array_from_ansi(vm, result, names);
}

int FontObject_method(ScriptVM* vm, ClassDescriptor*, void*, uint32_t atom, ScriptValue* result,
                      ScriptValue* args)
{
    if (atom == vm->atom_to_string) {
        value_static_ascii(vm, result, u"[object FontObject]");
        return 1;
    }
    // The instance is not needed, which is why the call also works on the class object itself.
    if (atom == atom_intern(vm, "getFonts")) {
        get_fonts(vm, args, result);
        return 1;
    }
    return 0;
}

void bind_font(ScriptVM* vm, ClassDescriptor* cls, const FontRecord& font, ScriptValue* out)
{
    // Until the script object has taken the record over, the unique_ptr owns it, so leaving early
    // frees it with vm_free. FontRecord is plain data, so it can be assigned into raw memory.
    std::unique_ptr<FontRecord, void (*)(void*)> data((FontRecord*)vm_malloc(vm, sizeof(FontRecord)), vm_free);
    *data = font;
    class_bind(vm, out, cls, data.get());
    // From here on the object owns the record. Releasing before class_bind would leak it on a
    // failure, and not releasing would free it under the object.
    data.release();
}

void FontObject_construct(ScriptVM* vm, ClassDescriptor* cls, ScriptValue*, ScriptValue* result)
{
    bind_font(vm, cls, EmptyFontRecord(), result);
}

}  // namespace

void font_object_make(ScriptVM* vm, const FontRecord& font, ScriptValue* out)
{
    ClassDescriptor* cls = class_registered(vm, "FontObject");
    if (!cls) {
        *out = value_null();
        return;
    }
    bind_font(vm, cls, font, out);
}

FontRecord* font_object_data_of(ScriptVM* vm, const ScriptValue& value)
{
    // The tag is tested first, because u.h is meaningful only for host objects.
    if (value.tag != TagHostObject || !value_is_instance_of(value, vm, "FontObject")) return nullptr;
    // This is the object's own record, not a copy: writes through it change the script's font, and
    // it must not be freed by the caller.
    return (FontRecord*)value.u.h->instance;
}

void FontObject_Register(ScriptVM* vm)
{
    ClassDescriptor* cls = class_define(vm);
    class_intern_members(vm, cls, kMemberNames, MEMBER_COUNT);
    cls->method = FontObject_method;
    cls->property = FontObject_property;
    cls->construct = FontObject_construct;
    // Counterpart of bind_font: it frees the record that each object was given there.
    cls->destroy = HostObject_FreeData;
    class_bind_global(vm, cls, "FontObject");
}
