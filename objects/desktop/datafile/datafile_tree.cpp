#include "objects/desktop/datafile/datafile_tree.h"

#include <unordered_set>

#include "engine/corelib/uri_codec.h"
#include "engine/vm/array.h"
#include "engine/vm/class.h"
#include "engine/vm/convert.h"
#include "engine/vm/object.h"
#include "engine/vm/string.h"
#include "objects/desktop/datafile/datafile_text.h"

namespace {

const char kTypeKey[] = "type";
const char kValueKey[] = "value";

// URI-escaped and number texts are ASCII, which every ANSI code page keeps.
std::string ascii_of(const char16_t* units, size_t length)
{
    return std::string(units, units + length);
}

void trace_invalid_uri(ScriptVM* vm) { vm_trace(vm, "Invalid URI string"); }

DataFileType type_of_value(const ScriptValue& value)
{
    switch (value.tag) {
    case TagString: return DATAFILE_STRING;
    case TagInteger: return DATAFILE_INTEGER;
    case TagBoolean: return DATAFILE_BOOLEAN;
    case TagDouble: return DATAFILE_FLOAT;
    case TagObject: return DATAFILE_OBJECT;
    case TagArray: return DATAFILE_ARRAY;
    default: return DATAFILE_UNKNOWN;
    }
}

// The "value" text of a scalar: strings URI-escaped, the rest in their
// string form.
std::string scalar_text(ScriptVM* vm, const ScriptValue& value)
{
    if (value.tag == TagString) {
        const ScriptString* s = value.u.s;
        std::u16string escaped;
        if (uri_encode(s->text, s->length, URI_WHOLE, &escaped) != URI_OK) {
            trace_invalid_uri(vm);
            return std::string();
        }
        return ascii_of(escaped.data(), escaped.size());
    }
    ScriptValue text;
    value_to_string(vm, value, &text);
    return ascii_of(text.u.s->text, text.u.s->length);
}

struct Member {
    std::string path;
    ScriptValue value;
};

// The members of an object in slot order, without its prototype link.
void object_members(ScriptVM* vm, ScriptObject* object, const std::string& path, std::vector<Member>* out)
{
    NameIndexEntry** names = object_property_names(vm, object);
    const uint32_t* atoms = object_slot_atoms(object);
    for (uint32_t slot = 0; slot < object->slot_count; ++slot) {
        if (!names[slot] || atoms[slot] == vm->atom_proto) continue;
        out->push_back(Member{datafile_member_path(path, names[slot]->name), object->values[slot]});
    }
    vm_free(names);
}

// The elements of an array in chain order.
void array_members(ScriptArray* array, const std::string& path, std::vector<Member>* out)
{
    array_each_in_chain_order(array, [&](uint64_t index, const ScriptValue* cell) {
        out->push_back(Member{datafile_element_path(path, index), *cell});
    });
}

// A container being written: its members and the next one to write.
struct OpenContainer {
    const void* container;
    std::vector<Member> members;
    size_t next;
};

}  // namespace

void datafile_save_global(ScriptVM* vm, DataFileProfile& profile, const std::string& name)
{
    uint32_t atom = atom_intern(vm, name.c_str());
    // Depth-first with an explicit stack: a deep tree cannot exhaust the
    // native stack, and the open containers tell cycles apart.
    std::vector<OpenContainer> stack;
    std::unordered_set<const void*> open;
    Member pending{name, vm->globals[atom]};
    for (;;) {
        DataFileType type = type_of_value(pending.value);
        bool container = type == DATAFILE_OBJECT || type == DATAFILE_ARRAY;
        if (type != DATAFILE_UNKNOWN && !(container && open.count(pending.value.u.p))) {
            profile.write(pending.path, kTypeKey, datafile_type_name(type));
            if (!container) {
                profile.write(pending.path, kValueKey, scalar_text(vm, pending.value));
            } else {
                OpenContainer entered{pending.value.u.p, {}, 0};
                if (type == DATAFILE_OBJECT) object_members(vm, pending.value.u.o, pending.path, &entered.members);
                else array_members(pending.value.u.a, pending.path, &entered.members);
                open.insert(entered.container);
                stack.push_back(std::move(entered));
            }
        }
        while (!stack.empty() && stack.back().next == stack.back().members.size()) {
            open.erase(stack.back().container);
            stack.pop_back();
        }
        if (stack.empty()) return;
        OpenContainer& top = stack.back();
        pending = std::move(top.members[top.next++]);
    }
}

namespace {

// The cell a section's path names, made on the way where missing; null
// when the path passes through a value that is neither an object nor an
// array, a negative index or a prototype link.
ScriptValue* locate_cell(ScriptVM* vm, const std::vector<std::string>& tokens)
{
    uint32_t global = atom_intern(vm, tokens[0].c_str());
    ScriptValue* cell = &vm->globals[global];
    for (size_t i = 1; i < tokens.size(); ++i) {
        ScriptValue here = *cell;
        if (here.tag == TagObject) {
            uint32_t atom = atom_intern(vm, tokens[i].c_str());
            if (atom == vm->atom_proto) return nullptr;
            cell = object_find_slot(vm, here.u.o, atom);
            if (!cell) {
                object_put_property(vm, here.u.o, atom, value_undefined());
                cell = object_find_slot(vm, here.u.o, atom);
            }
        } else if (here.tag == TagArray) {
            int64_t index = datafile_read_integer(tokens[i]);
            if (index < 0) return nullptr;
            cell = array_lookup(vm, here, (uint64_t)index);
            if (!cell) {
                array_add_element(vm, here, value_undefined(), (uint64_t)index);
                if (here.u.a->length <= (uint64_t)index) here.u.a->length = (uint64_t)index + 1;
                cell = array_lookup(vm, here, (uint64_t)index);
            }
        } else {
            return nullptr;
        }
    }
    return cell;
}

void read_string(ScriptVM* vm, const std::string& text, ScriptValue* out)
{
    ScriptValue escaped;
    string_from_ansi(vm, &escaped, text.data(), text.size());
    std::u16string plain;
    UriStatus status = uri_decode(escaped.u.s->text, escaped.u.s->length, URI_WHOLE, &plain);
    if (status == URI_OK) {
        string_make_copy(out, (uint32_t)plain.size(), vm, plain.data());
        return;
    }
    // As decodeURI answers bad escapes.
    if (status == URI_INVALID) trace_invalid_uri(vm);
    *out = value_undefined();
}

// The section's new value by its type.
void read_value(ScriptVM* vm, DataFileProfile& profile, const std::string& section, DataFileType type,
                ScriptValue* out)
{
    switch (type) {
    case DATAFILE_OBJECT: *out = value_object(object_new(vm)); break;
    case DATAFILE_ARRAY: array_new(out, vm, 0); break;
    case DATAFILE_STRING: read_string(vm, profile.read(section, kValueKey, ""), out); break;
    case DATAFILE_INTEGER: *out = value_int(datafile_read_integer(profile.read(section, kValueKey, "0"))); break;
    case DATAFILE_BOOLEAN: *out = value_bool(datafile_read_boolean(profile.read(section, kValueKey, "false"))); break;
    default: *out = value_double(datafile_read_float(profile.read(section, kValueKey, "0."))); break;
    }
}

}  // namespace

void datafile_load_sections(ScriptVM* vm, DataFileProfile& profile)
{
    for (const std::string& section : profile.section_names()) {
        std::vector<std::string> tokens = datafile_path_tokens(section);
        if (tokens.empty()) continue;
        ScriptValue* cell = locate_cell(vm, tokens);
        if (!cell) continue;
        DataFileType type = datafile_type_of(profile.read(section, kTypeKey, "string"));
        if (type == DATAFILE_UNKNOWN) continue;
        // Blocks never move and nothing here collects, so the cell stays
        // valid while the value is made.
        read_value(vm, profile, section, type, cell);
    }
}
