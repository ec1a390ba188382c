// The RegExp class: instances over the regex adapter, the static match
// state shared by every expression of one interpreter ($1-$9, lastMatch,
// leftContext ...), and the String pattern methods.
#include "engine/corelib/regexp_class.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/corelib/class_support.h"
#include "engine/corelib/corelib.h"
#include "engine/corelib/regexp_ops.h"
#include "engine/vm/array.h"
#include "engine/vm/convert.h"
#include "engine/vm/gc.h"
#include "engine/vm/heap.h"
#include "engine/vm/string.h"
#include "engine/vm/object.h"

namespace {

enum RegExpMember {
    REGEXP_GROUP_1, REGEXP_GROUP_9 = REGEXP_GROUP_1 + 8, REGEXP_INPUT_SHORT, REGEXP_INPUT, REGEXP_LAST_MATCH,
    REGEXP_LAST_PAREN, REGEXP_LEFT_CONTEXT, REGEXP_MULTILINE_FLAG, REGEXP_RIGHT_CONTEXT, REGEXP_GLOBAL_FLAG,
    REGEXP_IGNORE_CASE_FLAG, REGEXP_LAST_INDEX, REGEXP_SOURCE, REGEXP_COMPILE, REGEXP_EXEC, REGEXP_TEST,
    REGEXP_COUNT
};

const char* const member_names[REGEXP_COUNT] = {
    "$1", "$2", "$3", "$4", "$5", "$6", "$7", "$8", "$9", "$_", "input", "lastMatch", "lastParen", "leftContext",
    "multiline", "rightContext", "global", "ignoreCase", "lastIndex", "source", "compile", "exec", "test",
};

}  // namespace

// Class data: the member atoms, the last input and the match table. The
// last input sits in a root node of its own, so it stays valid whatever
// happens to the class object.
struct RegExpStatics {
    uint32_t atoms[REGEXP_COUNT];
    RootNode* last_input;
    RegexMatch table[REGEX_MAX_MATCHES];
};

static RegExpStatics* statics_of(ClassDescriptor* cls) { return (RegExpStatics*)cls->class_data; }

static ClassDescriptor* regexp_class(ScriptVM* vm) { return class_registered(vm, "RegExp"); }

static void clear_table(RegExpStatics* statics)
{
    for (RegexMatch& slot : statics->table) slot = RegexMatch{-1, -1};
}

// ---- instances ---------------------------------------------------------------

static void free_data(RegExpData* data)
{
    if (!data) return;
    vm_free(data->pattern);
    if (data->compiled) regex_free(data->compiled);
    vm_free(data);
}

namespace {

// One method call on an instance: the data outlives a release that a
// conversion inside the call causes, and the call asks afterwards whether
// the instance is still there.
class RegExpCall {
public:
    explicit RegExpCall(RegExpData* data) : data_(data) { ++data_->calls; }
    ~RegExpCall()
    {
        if (--data_->calls == 0 && data_->released) free_data(data_);
    }
    RegExpCall(const RegExpCall&) = delete;
    RegExpCall& operator=(const RegExpCall&) = delete;
    // The instance, or null when it was released meanwhile.
    RegExpData* live() const { return data_->released ? nullptr : data_; }

private:
    RegExpData* data_;
};

}  // namespace

// The error line of a compile, or of a search that had to give up.
static void trace_error_line(ScriptVM* vm, int code)
{
    std::u16string line;
    with_native_memory(vm, [&] { line = regexp_error_line(code); });
    ScriptValue text;
    set_text(vm, &text, line);
    char* ansi = string_to_ansi(vm, text);
    vm_trace(vm, ansi);
    vm_free(ansi);
}

// Compiles into a fresh Regex; on failure writes the error line and answers null.
static Regex* compile_pattern(ScriptVM* vm, const char16_t* pattern, size_t length, int flags)
{
    Regex* compiled = nullptr;
    int code = REGEX_E_UNKNOWN;
    with_native_memory(vm, [&] { code = regex_compile(&compiled, pattern, length, flags); });
    if (code != REGEX_OK) {
        trace_error_line(vm, code);
        return nullptr;
    }
    return compiled;
}

static char16_t* copy_pattern(ScriptVM* vm, const char16_t* pattern, uint32_t length)
{
    char16_t* copy = (char16_t*)vm_malloc(vm, ((size_t)length + 1) * sizeof(char16_t));
    if (length) memcpy(copy, pattern, (size_t)length * sizeof(char16_t));
    copy[length] = 0;
    return copy;
}

void regexp_new(ScriptVM* vm, const char16_t* pattern, uint32_t length, uint32_t flags, ClassDescriptor* cls,
                ScriptValue* out)
{
    *out = value_null();
    if (!cls) cls = regexp_class(vm);
    if (!cls) return;
    if (length == 0) {
        pattern = u"^";
        length = 1;
    }
    Regex* compiled = compile_pattern(vm, pattern, length, regexp_compile_flags(flags, false));
    if (!compiled) return;
    RegExpData* data = (RegExpData*)vm_calloc(vm, 1, sizeof(RegExpData));
    data->compiled = compiled;
    data->flags = flags;
    data->pattern_length = length;
    try {
        data->pattern = copy_pattern(vm, pattern, length);
        class_bind(vm, out, cls, data);
    } catch (...) {
        free_data(data);
        throw;
    }
}

// A search that had to give up counts as no match and writes the error
// line; no script error.
static void trace_search_failure(ScriptVM* vm, const Regex* compiled)
{
    int code = regex_take_failure(compiled);
    if (code != REGEX_OK) trace_error_line(vm, code);
}

int regexp_instance(ScriptVM* vm, const ScriptValue& value, RegExpData** data)
{
    if (value.tag != TagHostObject || !value.u.h->descriptor || value.u.h->descriptor != regexp_class(vm)) return 0;
    if (data) *data = (RegExpData*)value.u.h->instance;
    return 1;
}

// The image loader's hook for regular-expression constants.
static int make_regexp(ScriptVM* vm, const char16_t* pattern, uint32_t length, uint32_t flags, ScriptValue* out)
{
    regexp_new(vm, pattern, length, flags, nullptr, out);
    return out->tag == TagHostObject;
}

// ---- the search and its result -----------------------------------------------

static void set_last_input(RegExpStatics* statics, const ScriptValue& text) { statics->last_input->value = text; }

// The text of a table slot against the last input, or null when the slot
// did not take part or does not fit the input (the table may be older).
static void slot_text(ScriptVM* vm, RegExpStatics* statics, const RegexMatch& slot, ScriptValue* out)
{
    const ScriptValue& input = statics->last_input->value;
    if (input.tag != TagString || !regexp_slot_readable(slot, input.u.s->length)) {
        *out = value_null();
        return;
    }
    set_text(vm, out, input.u.s->text + slot.start, (size_t)(slot.end - slot.start));
}

// exec's result: the leading groups that took part, with index and input.
static void match_array(ScriptVM* vm, RegExpStatics* statics, const ScriptValue& text, ScriptValue* result)
{
    array_new(result, vm, 0);
    ScriptValue array = *result;
    int groups = regexp_leading_groups(statics->table);
    for (int g = 0; g < groups; ++g) {
        ScriptValue piece;
        slot_text(vm, statics, statics->table[g], &piece);
        array_add_element(vm, array, piece, (uint64_t)g);
    }
    array.u.a->length = (uint64_t)groups;
    ClassDescriptor* array_class = vm->type_classes[TagArray];
    ScriptObject* own = object_new_with_proto(vm, array_class ? array_class->prototype : nullptr);
    array.u.a->prototype = own;
    object_put_property(vm, own, atom_intern(vm, "index"), value_int(statics->table[0].start));
    object_put_property(vm, own, atom_intern(vm, "input"), text);
}

static const char16_t* text_units(const ScriptValue& text) { return text.u.s->text ? text.u.s->text : u""; }

static void regexp_search_value(ScriptVM* vm, RegExpStatics* statics, RegExpData* data, const ScriptValue& text,
                                bool want_array, ScriptValue* result)
{
    set_last_input(statics, text);
    bool found = regexp_exec(data->compiled, data->flags & REGEXP_GLOBAL, text_units(text), text.u.s->length,
                             &data->last_index, statics->table);
    trace_search_failure(vm, data->compiled);
    if (!want_array) *result = value_bool(found);
    else if (!found) *result = value_null();
    else match_array(vm, statics, text, result);
}

// exec and test: the argument's string form becomes the last input, or,
// without one, the last input's string form is searched. The conversion
// may run a script that releases the instance: it comes first, and a
// released instance answers undefined.
static void exec_or_test(ScriptVM* vm, RegExpStatics* statics, const RegExpCall& call, ScriptValue* args, bool exec,
                         ScriptValue* result)
{
    ScriptValue text = value_undefined();
    TemporaryRoots roots(vm);
    roots.add(&text);
    value_to_string(vm, proc_arg_count(args) > 0 ? args[1] : statics->last_input->value, &text);
    RegExpData* data = call.live();
    if (!data) {
        *result = value_undefined();
        return;
    }
    if (!data->compiled) {
        *result = exec ? value_null() : value_bool(false);
        return;
    }
    regexp_search_value(vm, statics, data, text, exec, result);
}

// compile(pattern [, flags]): the three flags are rebuilt from the letters.
// Both conversions come before the instance is touched (as for exec).
static void regexp_compile_method(ScriptVM* vm, const RegExpCall& call, ScriptValue* args, ScriptValue* result)
{
    *result = value_bool(false);
    if (proc_arg_count(args) == 0) return;
    ScriptValue pattern = value_undefined(), letters = value_undefined();
    TemporaryRoots roots(vm);
    roots.add(&pattern);
    roots.add(&letters);
    value_to_string(vm, args[1], &pattern);
    uint32_t flags = 0;
    if (proc_arg_count(args) > 1) {
        value_to_string(vm, args[2], &letters);
        flags = regexp_flags_from_letters(text_units(letters), letters.u.s->length);
    }
    RegExpData* data = call.live();
    if (!data) {
        *result = value_undefined();
        return;
    }
    char16_t* copy = copy_pattern(vm, text_units(pattern), pattern.u.s->length);
    vm_free(data->pattern);
    data->pattern = copy;
    data->pattern_length = pattern.u.s->length;
    data->flags = flags;
    if (data->compiled) regex_free(data->compiled);
    data->compiled = compile_pattern(vm, copy, data->pattern_length, regexp_compile_flags(flags, true));
    *result = value_bool(data->compiled != nullptr);
}

// ---- class procedures ----------------------------------------------------------

static int RegExp_method(ScriptVM* vm, ClassDescriptor* cls, void* instance, uint32_t atom, ScriptValue* result,
                         ScriptValue* args)
{
    RegExpData* data = (RegExpData*)instance;
    if (atom == vm->atom_to_string) {
        if (!data) {
            value_static_ascii(vm, result, u"[Object RegExp]");
            return 1;
        }
        std::u16string text;
        with_native_memory(vm, [&] { text = regexp_source_text(data->pattern, data->pattern_length, data->flags); });
        set_text(vm, result, text);
        return 1;
    }
    RegExpStatics* statics = statics_of(cls);
    int member = class_member_index(cls, atom, REGEXP_COUNT);
    if (member != REGEXP_COMPILE && member != REGEXP_EXEC && member != REGEXP_TEST) return 0;
    if (!data) {
        *result = value_undefined();
        return 1;
    }
    RegExpCall call(data);
    if (member == REGEXP_COMPILE) regexp_compile_method(vm, call, args, result);
    else exec_or_test(vm, statics, call, args, member == REGEXP_EXEC, result);
    return 1;
}

static void static_property(ScriptVM* vm, RegExpStatics* statics, int member, ScriptValue* value)
{
    const RegexMatch* table = statics->table;
    const ScriptValue& input = statics->last_input->value;
    if (member <= REGEXP_GROUP_9) {
        slot_text(vm, statics, table[member - REGEXP_GROUP_1 + 1], value);
        return;
    }
    switch (member) {
    case REGEXP_INPUT_SHORT: case REGEXP_INPUT: *value = input; return;
    case REGEXP_LAST_MATCH: slot_text(vm, statics, table[0], value); return;
    case REGEXP_LAST_PAREN: {
        int paren = regexp_last_paren(table);
        if (paren > 0) slot_text(vm, statics, table[paren], value);
        else *value = value_null();
        return;
    }
    default: break;
    }
    // leftContext and rightContext: the input around group 0.
    if (input.tag != TagString || !regexp_slot_readable(table[0], input.u.s->length)) {
        *value = value_null();
        return;
    }
    RegexMatch around = member == REGEXP_LEFT_CONTEXT ? RegexMatch{0, table[0].start}
                                                      : RegexMatch{table[0].end, (int32_t)input.u.s->length};
    slot_text(vm, statics, around, value);
}

static int RegExp_property(ScriptVM* vm, ClassDescriptor* cls, void* instance, uint32_t atom, int set,
                           ScriptValue* value)
{
    RegExpData* data = (RegExpData*)instance;
    int member = class_member_index(cls, atom, REGEXP_COUNT);
    if (member < 0 || member >= REGEXP_COMPILE) return 0;
    bool instance_only = member == REGEXP_MULTILINE_FLAG || member >= REGEXP_GLOBAL_FLAG;
    if (instance_only && !data) return 0;
    if (set) {
        // Only lastIndex takes a value; the rest accept and ignore stores.
        if (member == REGEXP_LAST_INDEX && value->tag == TagInteger) data->last_index = (uint32_t)value->u.i;
        return 1;
    }
    switch (member) {
    case REGEXP_MULTILINE_FLAG: *value = value_bool(data->flags & REGEXP_MULTILINE); return 1;
    case REGEXP_GLOBAL_FLAG: *value = value_bool(data->flags & REGEXP_GLOBAL); return 1;
    case REGEXP_IGNORE_CASE_FLAG: *value = value_bool(data->flags & REGEXP_IGNORE_CASE); return 1;
    case REGEXP_LAST_INDEX: *value = value_int(data->last_index); return 1;
    case REGEXP_SOURCE: set_text(vm, value, data->pattern, data->pattern_length); return 1;
    default: static_property(vm, statics_of(cls), member, value); return 1;
    }
}

static void RegExp_construct(ScriptVM* vm, ClassDescriptor* cls, ScriptValue* args, ScriptValue* result)
{
    ScriptValue pattern = proc_arg(args, 1), letters = proc_arg(args, 2);
    uint32_t flags = letters.tag == TagString ? regexp_flags_from_letters(text_units(letters), letters.u.s->length) : 0;
    if (pattern.tag == TagString) regexp_new(vm, text_units(pattern), pattern.u.s->length, flags, cls, result);
    else regexp_new(vm, u"", 0, flags, cls, result);
}

static void RegExp_call(ScriptVM* vm, ClassDescriptor* cls, void* instance, ScriptValue* result, ScriptValue* args)
{
    RegExpData* data = (RegExpData*)instance;
    if (!data) {
        RegExp_construct(vm, cls, args, result);
        return;
    }
    RegExpCall call(data);
    exec_or_test(vm, statics_of(cls), call, args, true, result);
}

static void RegExp_free(ClassDescriptor*, void* instance)
{
    RegExpData* data = (RegExpData*)instance;
    if (data && data->calls) data->released = true;  // the last call frees it
    else free_data(data);
}

static void RegExp_mark(ClassDescriptor* cls, void*)
{
    if (RegExpStatics* statics = statics_of(cls)) heap_mark_value(cls->vm, statics->last_input->value);
}

void RegExp_Register(ScriptVM* vm)
{
    ClassDescriptor* cls = class_define(vm);
    cls->call = RegExp_call;
    cls->method = RegExp_method;
    cls->property = RegExp_property;
    cls->construct = RegExp_construct;
    cls->destroy = RegExp_free;
    cls->mark = RegExp_mark;
    RegExpStatics* statics = (RegExpStatics*)vm_calloc(vm, 1, sizeof(RegExpStatics));
    cls->class_data = statics;
    cls->free_class_data = vm_free;
    for (int i = 0; i < REGEXP_COUNT; ++i) statics->atoms[i] = atom_intern(vm, member_names[i]);
    clear_table(statics);
    statics->last_input = vm_root_add(vm, value_undefined());
    class_bind_global(vm, cls, "RegExp");
    vm->make_regexp = make_regexp;
}

// ---- the String pattern methods ------------------------------------------------

static RegExpStatics* statics_of_value(const ScriptValue& regexp) { return statics_of(regexp.u.h->descriptor); }

void regexp_string_match(ScriptVM* vm, const ScriptValue& regexp, const ScriptValue& text, ScriptValue* result)
{
    RegExpData* data = (RegExpData*)regexp.u.h->instance;
    if (!data || !data->compiled) {
        *result = value_null();
        return;
    }
    RegExpStatics* statics = statics_of_value(regexp);
    if (!(data->flags & REGEXP_GLOBAL)) {
        regexp_search_value(vm, statics, data, text, true, result);
        return;
    }
    set_last_input(statics, text);
    std::vector<RegexMatch> matches;
    with_native_memory(vm, [&] {
        regexp_match_all(data->compiled, text_units(text), text.u.s->length, &data->last_index, statics->table,
                         &matches);
    });
    trace_search_failure(vm, data->compiled);
    array_new(result, vm, 0);
    ScriptValue array = *result;
    for (size_t i = 0; i < matches.size(); ++i) {
        ScriptValue piece;
        set_text(vm, &piece, text_units(text) + matches[i].start, (size_t)(matches[i].end - matches[i].start));
        array_add_element(vm, array, piece, i);
    }
    array.u.a->length = matches.size();
}

void regexp_string_search(ScriptVM* vm, const ScriptValue& regexp, const ScriptValue& text, ScriptValue* result)
{
    RegExpData* data = (RegExpData*)regexp.u.h->instance;
    *result = value_int(-1);
    if (!data || !data->compiled) return;
    RegExpStatics* statics = statics_of_value(regexp);
    set_last_input(statics, text);
    *result = value_int(regexp_search(data->compiled, data->flags & REGEXP_GLOBAL, text_units(text), text.u.s->length,
                                      &data->last_index, statics->table));
    trace_search_failure(vm, data->compiled);
}

namespace {

// Builds a replace's result in its own script-heap block, so the result is
// never held twice (as a native string and as its copy). The block starts
// at the size the caller expects, grows by doubling and gives its unused
// tail back at the end; nothing collects while it fills (the allocator never
// collects), and the texts it reads from are heap blocks, which never move.
class HeapTextSink final : public TextSink {
public:
    explicit HeapTextSink(ScriptVM* vm) : vm_(vm) {}
    void finish(ScriptValue* result)
    {
        size_t length = size();
        if (length > UINT32_MAX) vm_raise_out_of_memory(vm_);
        if (begin_) heap_shrink(vm_, begin_, length * sizeof(char16_t));
        string_adopt_text(result, vm_, begin_, (uint32_t)length);
    }

private:
    void make_room(size_t n) override
    {
        size_t used = size(), capacity = (size_t)(limit_ - begin_);
        size_t units = std::max(used + n, capacity * 2);
        if (units > kHeapMaxRequest / sizeof(char16_t)) vm_raise_out_of_memory(vm_);
        char16_t* text = (char16_t*)heap_alloc(vm_, units * sizeof(char16_t));
        if (used) memcpy(text, begin_, used * sizeof(char16_t));
        heap_free(vm_, begin_);
        begin_ = text;
        end_ = text + used;
        limit_ = text + units;
    }

    ScriptVM* vm_;
};

}  // namespace

void regexp_string_replace(ScriptVM* vm, const ScriptValue& regexp, const ScriptValue& text,
                           const ScriptValue& replacement, ScriptValue* result)
{
    RegExpData* data = (RegExpData*)regexp.u.h->instance;
    if (!data || !data->compiled) {
        *result = text;
        return;
    }
    RegExpStatics* statics = statics_of_value(regexp);
    set_last_input(statics, text);
    HeapTextSink out(vm);
    with_native_memory(vm, [&] {
        regexp_replace(data->compiled, data->flags & REGEXP_GLOBAL, text_units(text), text.u.s->length,
                       &data->last_index, text_units(replacement), replacement.u.s->length, statics->table, &out);
    });
    trace_search_failure(vm, data->compiled);
    out.finish(result);
}

void regexp_string_split(ScriptVM* vm, const ScriptValue& regexp, const ScriptValue& text, uint32_t limit,
                         ScriptValue* result)
{
    RegExpData* data = (RegExpData*)regexp.u.h->instance;
    std::vector<RegexMatch> pieces;
    if (data && data->compiled) {
        with_native_memory(vm, [&] { regexp_split(data->compiled, text_units(text), text.u.s->length, limit, &pieces); });
        trace_search_failure(vm, data->compiled);
    } else if (limit > 0) {
        pieces.push_back(RegexMatch{0, (int32_t)text.u.s->length});
    }
    array_new(result, vm, 0);
    ScriptValue array = *result;
    for (size_t i = 0; i < pieces.size(); ++i) {
        ScriptValue piece;
        set_text(vm, &piece, text_units(text) + pieces[i].start, (size_t)(pieces[i].end - pieces[i].start));
        array_add_element(vm, array, piece, i);
    }
    array.u.a->length = pieces.size();
}
