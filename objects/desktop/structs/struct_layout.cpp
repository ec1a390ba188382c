/*
 * Turns a structure type text into a StructLayout and manages the lifetime of layouts and their
 * members. The text is reduced to its first element, whose children parse_members places one after
 * another; a nested member sends it back into itself or, for a named type, through the
 * interpreter's globals. Nested arrays are expanded into one moved layout copy per element. An
 * invalid part anywhere makes the whole parse yield null, and the holders release what was built
 * so far. The remaining functions copy, count references, look up members and report cell values
 * to the collector.
 */
#include "objects/desktop/structs/struct_layout.h"

#include <algorithm>
#include <memory>

#include "engine/vm/ansi.h"
#include "engine/vm/gc.h"
#include "engine/vm/vm.h"
#include "player/xml_node.h"

namespace {

// Named member types may refer to each other; a text that nests deeper than
// this (a type that contains itself) is invalid.
const int kMaxNesting = 64;
// The largest signed 32-bit value; totals are compared with it in 64 bits before they are narrowed
// into the 32-bit fields.
const uint64_t kMaxStructSize = 0x7FFFFFFF;
// The records a layout needs beside the structure's bytes (element layouts,
// pointer cells) stay within 16 MiB, some million pointer members: a huge
// count fails at once instead of allocating and copying hundreds of
// megabytes of bookkeeping first (each element of a nested array is a copy
// of its own, counted at no less than kLayoutRecordCost even when empty).
const uint64_t kMaxLayoutFootprint = 16u << 20;
// For empty element layouts this allows 16777216 / 64 = 262144 elements; one more is refused.
const uint64_t kLayoutRecordCost = 64;

// The bounds test comes first, so a text shorter than the prefix fails without being read past its
// end.
bool starts_with(const std::u16string& text, size_t at, const char16_t* prefix)
{
    for (size_t i = 0; prefix[i]; ++i)
        if (at + i >= text.size() || text[at + i] != prefix[i]) return false;
    return true;
}

// The first call, with no buffer, only measures; the second writes into a string of exactly that
// length.
std::string to_ansi(const std::u16string& text)
{
    std::string out(ansi_from_utf16(text.data(), text.size(), nullptr, 0), '\0');
    ansi_from_utf16(text.data(), text.size(), &out[0], out.size());
    return out;
}

// Decimal text as wtol reads it: blanks, a sign, digits; the value is held
// within 32 bits.
int32_t read_count(const std::u16string& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    // Clamping after each digit keeps the 64-bit value from overflowing. The clamp is one above
    // INT32_MAX so that the negative limit can be reached: 99999999999 gives 2147483647, and with
    // a minus sign -2147483648. Text without digits gives 0.
    int64_t value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = std::min<int64_t>(value * 10 + (text[i] - u'0'), (int64_t)INT32_MAX + 1);
    if (negative) return (int32_t)std::max<int64_t>(-value, INT32_MIN);
    return (int32_t)std::min<int64_t>(value, INT32_MAX);
}

// Rounds up by division, so the multiple need not be a power of two but must not be zero. 5 with
// multiple 4 gives 8 / 4 * 4 = 8.
uint64_t round_up(uint64_t value, uint32_t multiple) { return (value + multiple - 1) / multiple * multiple; }

// Offsets are absolute, so moving a layout means shifting its base, its members and the layouts
// nested in them by the same delta, which may be negative.
void layout_move(StructLayout* layout, int64_t delta)
{
    layout->base = (uint32_t)(layout->base + delta);
    for (StructMember* m = layout->members; m; m = m->next) {
        m->offset = (uint32_t)(m->offset + delta);
        for (StructLayout* element : m->elements) layout_move(element, delta);
    }
}

// The memory a layout's records take: its own, its members', their pointer
// cells and every element layout's.
uint64_t layout_footprint(const StructLayout* layout)
{
    uint64_t total = std::max<uint64_t>(sizeof(StructLayout), kLayoutRecordCost);
    for (const StructMember* m = layout->members; m; m = m->next) {
        total += sizeof(StructMember) + m->name.size() + m->cells.size() * sizeof(ScriptValue);
        for (const StructLayout* element : m->elements) total += layout_footprint(element);
    }
    return total;
}

// Lets a unique_ptr drop a reference instead of deleting, so an early return or an exception frees
// a half-built layout with its members and nested layouts.
struct LayoutReleaser {
    void operator()(StructLayout* layout) const { struct_layout_release(layout); }
};
using LayoutHolder = std::unique_ptr<StructLayout, LayoutReleaser>;

// Declared ahead because named types lead from parse_members through parse_named and parse_text
// back to it.
LayoutHolder parse_members(ScriptVM* vm, const XmlNodeRef& element, uint32_t align, int depth);

// The document's first element. The reader keeps what follows an XML
// declaration inside the declaration's node.
XmlNodeRef first_element(const XmlNodeRef& root)
{
    XmlNodeRef node = root;
    for (size_t i = 0; i < node.GetChildCount(); ++i) {
        XmlNodeRef child = node.GetChild(i);
        if (!child.IsProcessingInstruction()) return child;
        node = child;
        // The loop's increment wraps this to 0, so the search starts over among the declaration's
        // own children and does not return to its siblings.
        i = (size_t)-1;
    }
    return XmlNodeRef();
}

// The depth is passed on unchanged; it grows only where parse_members enters a nested member.
LayoutHolder parse_text(ScriptVM* vm, const std::u16string& text, uint32_t align, int depth)
{
    XmlNodeRef element = first_element(XmlNode::Parse(text));
    if (!element) return nullptr;
    return parse_members(vm, element, align, depth);
}

LayoutHolder parse_named(ScriptVM* vm, const char* name, uint32_t align, int depth)
{
    uint32_t atom = atom_intern(vm, name);  // may grow the global cells
    // Taken only after the atom is interned, since growth of the globals could leave an earlier
    // reference dangling.
    const ScriptValue& held = vm->globals[atom];
    if (held.tag != TagString) return nullptr;
    const ScriptString* s = held.u.s;
    // The text is copied before parsing, because parsing interns further names and may grow the
    // globals again.
    return parse_text(vm, std::u16string(s->text ? s->text : u"", s->length), align, depth);
}

// Lays out the child elements of element as members; null when invalid.
LayoutHolder parse_members(ScriptVM* vm, const XmlNodeRef& element, uint32_t align, int depth)
{
    // A type that contains itself by value would recurse without end; here it fails and makes the
    // outer text invalid.
    if (depth > kMaxNesting) return nullptr;
    LayoutHolder layout(new StructLayout);
    // Points at the link to fill next, so members are appended in document order, which is also
    // their order in memory.
    StructMember** tail = &layout->members;
    uint64_t position = 0;
    uint32_t alignment = 0;
    for (size_t i = 0; i < element.GetChildCount(); ++i) {
        XmlNodeRef child = element.GetChild(i);
        if (child.IsProcessingInstruction()) continue;
        const std::u16string* name = child.GetName();
        const std::u16string* type_text = child.GetAttribute(u"type");
        StructMemberType type;
        // One child without a name or a usable type attribute invalidates the whole structure.
        if (!name || !type_text || !ParseMemberType(*type_text, &type)) return nullptr;

        // The member is linked in before the remaining checks, so the returns below free it along
        // with the layout.
        StructMember* member = new StructMember;
        *tail = member;  // owned by the layout from here on
        tail = &member->next;
        member->kind = type.kind;
        member->is_pointer = (type.kind & kStructPointer) != 0;
        if (const std::u16string* count = child.GetAttribute(u"count")) member->count = read_count(*count);
        member->name = to_ansi(*name);
        member->atom = atom_intern(vm, member->name.c_str());

        uint64_t element_size = type.size;
        uint64_t offset;
        LayoutHolder nested;
        // Only an inline structure needs its layout here. A type such as POINT* carries the
        // pointer bit as well and skips this branch, so its name need not be defined and a
        // structure may point at its own type.
        if (type.kind == kStructNested) {
            nested = *type_text == u"struct" ? parse_members(vm, child, align, depth + 1)
                                             : parse_named(vm, to_ansi(*type_text).c_str(), align, depth + 1);
            if (!nested) return nullptr;
            element_size = nested->size;
            alignment = std::max(alignment, std::min(align, nested->align));
            // A nested structure without members has alignment 0, which must not reach the
            // division in round_up.
            offset = nested->align > 0 ? round_up(position, nested->align) : position;
        } else {
            // A member aligns to its own size or to the limit, whichever is smaller. A char
            // followed by a double puts the double at 8 and totals 16 bytes with limit 8, but at 4
            // and 12 bytes with limit 4.
            uint32_t natural = std::min<uint32_t>(align, (uint32_t)element_size);
            alignment = std::max(alignment, natural);
            offset = round_up(position, natural);
        }
        uint64_t size = member->count > 1 ? element_size * (uint64_t)member->count : element_size;
        // Checked in 64 bits before the narrowing below; a 32-bit count times a structure size
        // cannot overflow here.
        if (offset + size > kMaxStructSize) return nullptr;
        member->offset = (uint32_t)offset;
        member->element_size = (uint32_t)element_size;
        member->size = (uint32_t)size;

        uint32_t elements = member->element_count();
        // The cost per element is worked out and tested before cells or copies are allocated, so a
        // huge count is refused cheaply.
        const uint64_t each = nested ? layout_footprint(nested.get()) : member->is_pointer ? sizeof(ScriptValue) : 0;
        if (each * elements > kMaxLayoutFootprint) return nullptr;
        if (nested) {
            // Space for every element is reserved first, so the insertion after nested.release()
            // cannot fail on allocation and lose the layout.
            member->elements.reserve(elements);
            for (uint32_t k = 1; k < elements; ++k)
                member->elements.push_back(struct_layout_copy(nested.get(), (int64_t)k * nested->size, false));
            // The parsed layout serves as the source of the copies and only then becomes element
            // 0. All of them are then moved to the member: with size 8, count 3 and offset 4, the
            // bases 0, 8 and 16 become 4, 12 and 20.
            member->elements.insert(member->elements.begin(), nested.release());
            for (StructLayout* copy : member->elements) layout_move(copy, (int64_t)offset);
        }
        if (member->is_pointer) member->cells.assign(elements, value_undefined());
        position = offset + size;
    }
    // Padding at the end keeps the members aligned in arrays of this structure: an int and a char
    // end at 5 and give size 8. The padding can pass the size limit, hence the second check.
    if (alignment > 0) position = round_up(position, alignment);
    if (position > kMaxStructSize) return nullptr;
    layout->size = (uint32_t)position;
    layout->align = alignment;
    return layout;
}

}  // namespace

// Names match by prefix, so "integer" reads as int. After "unsigned" one more character is skipped
// whatever it is, and a type with no unsigned form is invalid. An unknown name becomes a nested
// structure and is resolved later by the parser.
bool ParseMemberType(const std::u16string& text, StructMemberType* out)
{
    bool is_unsigned = starts_with(text, 0, u"unsigned");
    size_t at = is_unsigned ? std::min<size_t>(9, text.size()) : 0;
    uint32_t kind;
    uint32_t size;
    // int64 has to be tested before int, which is a prefix of it.
    if (starts_with(text, at, u"char")) kind = is_unsigned ? kStructUnsignedChar : kStructChar, size = 1;
    else if (starts_with(text, at, u"short")) kind = is_unsigned ? kStructUnsignedShort : kStructShort, size = 2;
    else if (starts_with(text, at, u"int64")) kind = is_unsigned ? kStructUnsignedInt64 : kStructInt64, size = 8;
    else if (starts_with(text, at, u"int") || starts_with(text, at, u"long"))
        kind = is_unsigned ? kStructUnsignedInt : kStructInt, size = 4;
    else if (is_unsigned) return false;
    else if (starts_with(text, at, u"float")) kind = kStructFloat, size = 4;
    else if (starts_with(text, at, u"double")) kind = kStructDouble, size = 8;
    else if (starts_with(text, at, u"pointer")) kind = kStructPointer, size = 4;
    else if (starts_with(text, at, u"String")) kind = kStructString, size = 4;
    else if (starts_with(text, at, u"Boolean")) kind = kStructBoolean, size = 4;
    else kind = kStructNested, size = 0;
    // One star or several mean the same single pointer of 4 bytes. A type that already is a
    // pointer, such as String, loses its target kind and becomes a plain pointer.
    if (text.find(u'*') != std::u16string::npos) {
        kind = (kind & kStructPointer) ? kStructPointer : kind | kStructPointer;
        size = 4;
    }
    *out = StructMemberType{kind, size};
    return true;
}

StructLayout* ParseStructType(ScriptVM* vm, const std::u16string& text, uint32_t align)
{
    // The caller receives the layout's single reference.
    return parse_text(vm, text, align, 0).release();
}

StructLayout* ParseNamedStructType(ScriptVM* vm, const char* name, uint32_t align)
{
    return parse_named(vm, name, align, 0).release();
}

// Copies get reference counts of their own and share no records with the source. Even without the
// values the cells keep their number, so source and copy can be walked side by side.
StructLayout* struct_layout_copy(const StructLayout* layout, int64_t delta, bool copy_cells)
{
    LayoutHolder copy(new StructLayout);
    copy->size = layout->size;
    copy->align = layout->align;
    copy->base = (uint32_t)(layout->base + delta);
    StructMember** tail = &copy->members;
    for (const StructMember* m = layout->members; m; m = m->next) {
        StructMember* member = new StructMember;
        *tail = member;
        tail = &member->next;
        member->kind = m->kind;
        member->size = m->size;
        member->element_size = m->element_size;
        member->offset = (uint32_t)(m->offset + delta);
        member->is_pointer = m->is_pointer;
        member->count = m->count;
        member->name = m->name;
        member->atom = m->atom;
        if (copy_cells) member->cells = m->cells;
        else member->cells.assign(m->cells.size(), value_undefined());
        // Reserving first means push_back cannot throw while a fresh element copy has no owner
        // yet.
        member->elements.reserve(m->elements.size());
        for (const StructLayout* element : m->elements)
            member->elements.push_back(struct_layout_copy(element, delta, copy_cells));
    }
    return copy.release();
}

void struct_layout_retain(StructLayout* layout) { ++layout->refs; }

void struct_layout_release(StructLayout* layout)
{
    if (!layout || --layout->refs > 0) return;
    for (StructMember* m = layout->members; m;) {
        StructMember* next = m->next;
        // A StructArray may still hold this member after the layout is gone, so its link to a
        // possibly deleted neighbour is cut. The next pointer is read beforehand because the
        // release may delete the member.
        m->next = nullptr;
        struct_member_release(m);
        m = next;
    }
    delete layout;
}

void struct_member_retain(StructMember* member) { ++member->refs; }

// Accepts null. The member owns one reference to each element layout, and a Struct view of an
// element may keep that layout alive beyond this point.
void struct_member_release(StructMember* member)
{
    if (!member || --member->refs > 0) return;
    for (StructLayout* element : member->elements) struct_layout_release(element);
    delete member;
}

// When two members share a name the first is found; the second still takes up space in the
// structure.
StructMember* struct_find_member(const StructLayout* layout, uint32_t atom)
{
    for (StructMember* m = layout->members; m; m = m->next)
        if (m->atom == atom) return m;
    return nullptr;
}

// Goes down through nested elements as well, since their pointer cells are held nowhere else.
void struct_member_mark(ScriptVM* vm, const StructMember* member)
{
    for (const ScriptValue& cell : member->cells) heap_mark_value(vm, cell);
    for (const StructLayout* element : member->elements) struct_layout_mark(vm, element);
}

void struct_layout_mark(ScriptVM* vm, const StructLayout* layout)
{
    for (const StructMember* m = layout->members; m; m = m->next) struct_member_mark(vm, m);
}
