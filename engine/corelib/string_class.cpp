// The String class: the per-type class of strings. Every method works on the
// counted text, so a NUL unit is an ordinary unit everywhere.
#include <algorithm>
#include <string>

#include "engine/corelib/class_support.h"
#include "engine/corelib/corelib.h"
#include "engine/corelib/regexp_class.h"
#include "engine/corelib/string_replace.h"
#include "engine/corelib/unicode_tables.h"
#include "engine/vm/array.h"
#include "engine/vm/convert.h"
#include "engine/vm/number_text.h"
#include "engine/vm/object.h"

namespace {

// Implements the String class: calls and property reads on string values arrive at String_method
// and String_property, which turn the atom into a StringMember index. String_method roots the
// receiver and hands it to string_member, which picks the helper for that member; patterns that
// are RegExp objects go on to the regexp_string functions. The helpers work on Units views that
// borrow a string's buffer, so a view must not be held across a conversion that can run a script.
// The enum order is shared with member_names and, from STRING_ANCHOR on, with html_wrappers, so
// the three must change together.
enum StringMember {
    STRING_LENGTH, STRING_CHAR_AT, STRING_CHAR_CODE_AT, STRING_CONCAT, STRING_FROM_CHAR_CODE, STRING_INDEX_OF,
    STRING_LAST_INDEX_OF, STRING_MATCH, STRING_REPLACE, STRING_SEARCH, STRING_SLICE, STRING_SPLIT, STRING_SUBSTR,
    STRING_SUBSTRING, STRING_TO_LOWER_CASE, STRING_TO_UPPER_CASE,
    STRING_ANCHOR, STRING_BIG, STRING_BLINK, STRING_BOLD, STRING_FIXED, STRING_FONT_COLOR, STRING_FONT_SIZE,
    STRING_ITALICS, STRING_LINK, STRING_SMALL, STRING_STRIKE, STRING_SUB, STRING_SUP,
    STRING_COUNT
};

// Indexed by StringMember; String_Register interns the names in this order, and class_member_index
// answers with the same positions.
const char* const member_names[STRING_COUNT] = {
    "length", "charAt", "charCodeAt", "concat", "fromCharCode", "indexOf", "lastIndexOf", "match", "replace",
    "search", "slice", "split", "substr", "substring", "toLowerCase", "toUpperCase",
    "anchor", "big", "blink", "bold", "fixed", "fontColor", "fontSize", "italics", "link", "small", "strike", "sub",
    "sup",
};

// The HTML wrappers: the text before the attribute (null: no attribute),
// before the string, and after it.
struct HtmlWrapper {
    const char16_t* open;
    const char16_t* middle;
    const char16_t* close;
};

// Indexed by member - STRING_ANCHOR, so an entry must stand at the same distance from the first as
// its enum value does from STRING_ANCHOR.
const HtmlWrapper html_wrappers[] = {
    {u"<A NAME=\"", u"\">", u"</A>"},
    {nullptr, u"<BIG>", u"</BIG>"},
    {nullptr, u"<BLINK>", u"</BLINK>"},
    {nullptr, u"<B>", u"</B>"},
    {nullptr, u"<TT>", u"</TT>"},
    {u"<FONT COLOR=\"", u"\">", u"</FONT>"},
    {u"<FONT SIZE=\"", u"\">", u"</FONT>"},
    {nullptr, u"<I>", u"</I>"},
    {u"<A HREF=\"", u"\">", u"</A>"},
    {nullptr, u"<SMALL>", u"</SMALL>"},
    {nullptr, u"<STRIKE>", u"</STRIKE>"},
    {nullptr, u"<SUB>", u"</SUB>"},
    {nullptr, u"<SUP>", u"</SUP>"},
};

// The largest signed 32-bit value, used by split when its second argument is not an integer.
constexpr uint32_t kNoLimit = 2147483647;

}  // namespace

typedef std::u16string_view Units;

// The value must be a string. A null text pointer is replaced by an empty literal, so the view has
// a usable pointer even then. The view owns nothing and goes stale if the string's text moves.
static Units units_of(const ScriptValue& v) { return Units(v.u.s->text ? v.u.s->text : u"", v.u.s->length); }

// Argument k converted to a string, kept reachable by `roots`.
static ScriptValue string_argument(ScriptVM* vm, ScriptValue* args, int64_t k, TemporaryRoots* roots,
                                   ScriptValue* cell)
{
    // The conversion can run a script's toString. The cell belongs to the caller because the
    // converted string must stay reachable after this function returns.
    value_to_string(vm, proc_arg(args, k), cell);
    roots->add(cell);
    return *cell;
}

// Accepts integer values alone and converts nothing: a double or a numeric string is refused. *out
// is left untouched on refusal, so callers store their default in it first and may then ignore the
// answer.
static bool integer_argument(ScriptValue* args, int64_t k, int64_t* out)
{
    ScriptValue v = proc_arg(args, k);
    if (v.tag != TagInteger) return false;
    *out = v.u.i;
    return true;
}

static void set_units(ScriptVM* vm, ScriptValue* out, Units units) { set_text(vm, out, units.data(), units.size()); }

// The positions in the pieces index s, so s must be the same text they were computed from. Each
// piece becomes a new string, stored at its own index.
static void new_array_of_pieces(ScriptVM* vm, Units s, const std::vector<RegexMatch>& pieces, ScriptValue* result)
{
    array_new(result, vm, 0);
    ScriptValue array = *result;
    for (size_t i = 0; i < pieces.size(); ++i) {
        ScriptValue piece;
        set_units(vm, &piece, s.substr((size_t)pieces[i].start, (size_t)(pieces[i].end - pieces[i].start)));
        array_add_element(vm, array, piece, i);
    }
    // Set from the piece count, which also covers an empty list.
    array.u.a->length = pieces.size();
}

// Makes one unit per argument. Integers are taken as they are, doubles are converted and strings
// are parsed as numbers; a value of another type leaves the code at 0 and so adds a NUL unit.
static void string_from_char_code(ScriptVM* vm, ScriptValue* args, ScriptValue* result)
{
    int64_t n = proc_arg_count(args);
    std::u16string out;
    with_native_memory(vm, [&] {
        for (int64_t k = 1; k <= n; ++k) {
            const ScriptValue& v = args[k];
            int64_t code = 0;
            if (v.tag == TagInteger) {
                code = v.u.i;
            } else if (v.tag == TagDouble) {
                code = double_to_int64(v.u.d);
            } else if (v.tag == TagString) {
                size_t end;
                double d;
                int kind = string_parse_integer_n(v.u.s->text, v.u.s->length, &end, 10, &d, &code);
                // A parse that ends as a double leaves its value in d, which then takes the same
                // path as a double argument.
                if (kind == ParseNoDigits) code = 0;
                else if (kind == ParseDouble) code = double_to_int64(d);
            }
            // Only the low 16 bits are kept: 65601 is 65536 + 65 and gives "A", and -1 gives the
            // unit 65535.
            out += (char16_t)(uint16_t)code;
        }
    });
    set_text(vm, result, out);
}

// A script's toString may store into the receiver and move its text, so
// the receiver's units are taken after the argument conversions.
static int64_t index_of(const ScriptValue& self, ScriptVM* vm, ScriptValue* args)
{
    if (proc_arg_count(args) == 0) return -1;
    TemporaryRoots roots(vm);
    ScriptValue cell;
    Units pattern = units_of(string_argument(vm, args, 1, &roots, &cell));
    Units s = units_of(self);
    // The search starts at 0 unless the second argument is an integer.
    int64_t from = 0;
    integer_argument(args, 2, &from);
    // A start equal to the length is allowed, and there only an empty pattern is found: "abc" from
    // 3 gives 3, from 4 gives -1. A negative start gives -1 and is not clamped.
    if (from < 0 || (uint64_t)from > s.size()) return -1;
    size_t found = s.find(pattern, (size_t)from);
    return found == Units::npos ? -1 : (int64_t)found;
}

static int64_t last_index_of(const ScriptValue& self, ScriptVM* vm, ScriptValue* args)
{
    if (proc_arg_count(args) == 0) return -1;
    TemporaryRoots roots(vm);
    ScriptValue cell;
    Units pattern = units_of(string_argument(vm, args, 1, &roots, &cell));
    Units s = units_of(self);
    // The last position at which the pattern still fits: 5 units and a pattern of 2 give 3. The
    // subtraction is signed so that a pattern longer than the text comes out negative and is
    // answered with -1 below.
    int64_t highest = (int64_t)s.size() - (int64_t)pattern.size();
    int64_t from = highest;
    // A given start can lower the limit but not raise it above the last fitting position.
    if (integer_argument(args, 2, &from) && from > highest) from = highest;
    if (from < 0) return -1;
    size_t found = s.rfind(pattern, (size_t)from);
    return found == Units::npos ? -1 : (int64_t)found;
}

// Clamps a position to [0, n], counting negative values from n.
static uint64_t from_end(int64_t position, uint64_t n)
{
    // With n = 5, -2 becomes 3, -7 becomes -2 and then 0, and 9 is cut to 5.
    if (position < 0) position += (int64_t)n;
    if (position < 0) return 0;
    return std::min<uint64_t>((uint64_t)position, n);
}

static void string_slice(ScriptVM* vm, Units s, ScriptValue* args, ScriptValue* result)
{
    int64_t start, end = (int64_t)s.size();
    // A second argument that is present must be an integer too, or the result is empty. This is
    // stricter than substr and substring, which fall back to their default end.
    if (!integer_argument(args, 1, &start) || (proc_arg_count(args) > 1 && !integer_argument(args, 2, &end))) {
        value_static_ascii(vm, result, u"");
        return;
    }
    uint64_t a = from_end(start, s.size()), b = from_end(end, s.size());
    // Crossed positions give an empty result: 3 and 1 become 3 and 3. Without this the unsigned b
    // - a would wrap round to a huge count.
    if (b < a) b = a;
    set_units(vm, result, s.substr(a, b - a));
}

static void string_substr(ScriptVM* vm, Units s, ScriptValue* args, ScriptValue* result)
{
    int64_t start, length = (int64_t)s.size();
    if (!integer_argument(args, 1, &start)) {
        value_static_ascii(vm, result, u"");
        return;
    }
    integer_argument(args, 2, &length);
    uint64_t a = from_end(start, s.size());
    // from_end keeps a within the text, so the subtraction cannot wrap. For "hello" with -3 and 2,
    // a is 2, 3 units remain and the result is "ll".
    uint64_t count = length < 0 ? 0 : std::min<uint64_t>((uint64_t)length, s.size() - a);
    set_units(vm, result, s.substr(a, count));
}

static void string_substring(ScriptVM* vm, Units s, ScriptValue* args, ScriptValue* result)
{
    int64_t start, end = (int64_t)s.size();
    if (!integer_argument(args, 1, &start)) {
        value_static_ascii(vm, result, u"");
        return;
    }
    integer_argument(args, 2, &end);
    if (start < 0) start = 0;
    // With end held to the length, the next test also catches a start beyond the text: "abc" from
    // 5 compares 5 with 3 and gives an empty string.
    if (end > (int64_t)s.size()) end = (int64_t)s.size();
    if (start > end) {  // also a negative end; the two are never swapped
        value_static_ascii(vm, result, u"");
        return;
    }
    set_units(vm, result, s.substr((size_t)start, (size_t)(end - start)));
}

static void string_split(ScriptVM* vm, const ScriptValue& self, ScriptValue* args, ScriptValue* result)
{
    Units s = units_of(self);
    ScriptValue separator = proc_arg(args, 1);
    RegExpData* data = nullptr;
    bool is_regexp = regexp_instance(vm, separator, &data) != 0;
    // Without a usable separator the array holds the whole string as its one element, and the
    // limit is not looked at.
    if (proc_arg_count(args) == 0 || (separator.tag != TagString && !is_regexp)) {
        array_new(result, vm, 0);
        array_add_element(vm, *result, self, 0);
        result->u.a->length = 1;
        return;
    }
    int64_t limit_argument;
    // The cast makes a limit of -1 into 4294967295, which in practice is no limit.
    uint32_t limit = integer_argument(args, 2, &limit_argument) ? (uint32_t)limit_argument : kNoLimit;
    if (is_regexp) {
        regexp_string_split(vm, separator, self, limit, result);
        return;
    }
    std::vector<RegexMatch> pieces;
    Units sep = units_of(separator);
    with_native_memory(vm, [&] {
        if (limit == 0) return;
        // An empty separator gives one piece per unit and none for an empty text. It needs its own
        // branch because the loop below moves forward by the separator's length and would stay in
        // place.
        if (sep.empty()) {
            for (size_t i = 0; i < s.size() && pieces.size() < limit; ++i)
                pieces.push_back(RegexMatch{(int32_t)i, (int32_t)i + 1});
            return;
        }
        size_t piece_start = 0;
        // The limit is tested before each search: "a,b,c" with limit 2 yields 0 to 1 and 2 to 3,
        // then stops.
        for (size_t found; pieces.size() < limit && (found = s.find(sep, piece_start)) != Units::npos;) {
            pieces.push_back(RegexMatch{(int32_t)piece_start, (int32_t)found});
            piece_start = found + sep.size();
        }
        // The rest is added even when it is empty, so "a," gives "a" and an empty string.
        if (pieces.size() < limit) pieces.push_back(RegexMatch{(int32_t)piece_start, (int32_t)s.size()});
    });
    new_array_of_pieces(vm, s, pieces, result);
}

static void string_replace(ScriptVM* vm, const ScriptValue& self, ScriptValue* args, ScriptValue* result)
{
    ScriptValue pattern = proc_arg(args, 1), replacement = proc_arg(args, 2);
    bool is_regexp = regexp_instance(vm, pattern, nullptr) != 0;
    // Neither argument is converted here: a replacement that is not a string, or a pattern that is
    // neither a string nor a RegExp, gives the empty string.
    if (replacement.tag != TagString || (pattern.tag != TagString && !is_regexp)) {
        value_static_ascii(vm, result, u"");
        return;
    }
    if (is_regexp) {
        regexp_string_replace(vm, pattern, self, replacement, result);
        return;
    }
    // The third argument chooses between one and all occurrences for a string pattern; a RegExp
    // has returned above and goes by its own global flag.
    bool all = proc_arg_count(args) > 2 && value_to_boolean(vm, args[3]);
    Units s = units_of(self), p = units_of(pattern), r = units_of(replacement);
    std::u16string out;
    bool made = false;
    with_native_memory(vm, [&] {
        made = WideStrReplace(s.data(), s.size(), p.data(), p.size(), r.data(), r.size(), all, &out);
    });
    if (made) set_text(vm, result, out);
    else value_static_ascii(vm, result, u"");
}

static void string_search(ScriptVM* vm, const ScriptValue& self, ScriptValue* args, ScriptValue* result)
{
    ScriptValue pattern = proc_arg(args, 1);
    *result = value_int(-1);
    if (proc_arg_count(args) == 0) return;
    // A pattern that is neither a RegExp nor a string is not converted, and the -1 stored above
    // stands.
    if (regexp_instance(vm, pattern, nullptr)) {
        regexp_string_search(vm, pattern, self, result);
    } else if (pattern.tag == TagString) {
        size_t found = units_of(self).find(units_of(pattern));
        if (found != Units::npos) *result = value_int((int64_t)found);
    }
}

// Maps each UTF-16 unit by itself, so the result is exactly as long as the text and can be written
// straight into a string made at that size.
static void string_case(ScriptVM* vm, Units s, bool upper, ScriptValue* result)
{
    string_make_copy(result, (uint32_t)s.size(), vm, nullptr);
    char16_t* out = result->u.s->text;
    for (size_t i = 0; i < s.size(); ++i)
        out[i] = (char16_t)(upper ? unicode_to_upper(s[i]) : unicode_to_lower(s[i]));
}

static void string_html(ScriptVM* vm, const ScriptValue& self, int wrapper, ScriptValue* args, ScriptValue* result)
{
    const HtmlWrapper& w = html_wrappers[wrapper];
    TemporaryRoots roots(vm);
    ScriptValue attribute = value_undefined();
    // The conversion comes before any text is built, and the receiver's units are read after it,
    // because a script run here may move them. With no argument the attribute stays undefined and
    // is written as empty.
    if (w.open && proc_arg_count(args) > 0) string_argument(vm, args, 1, &roots, &attribute);
    std::u16string out;
    with_native_memory(vm, [&] {
        if (w.open) {
            out += w.open;
            if (attribute.tag == TagString) out += units_of(attribute);
        }
        out += w.middle;
        out += units_of(self);
        out += w.close;
    });
    set_text(vm, result, out);
}

static void string_concat_all(ScriptVM* vm, Units s, ScriptValue* args, ScriptValue* result)
{
    std::u16string out;
    with_native_memory(vm, [&] {
        // The receiver is copied before the first conversion; s may be stale once an argument's
        // toString has run.
        out += s;
        for (int64_t k = 1; k <= proc_arg_count(args); ++k) {
            ScriptValue text;
            value_to_string(vm, args[k], &text);
            out += units_of(text);
            // The size counts units of two bytes, hence half of kHeapMaxRequest. Testing after
            // each argument stops the growth at the first one that goes over.
            if (out.size() > kHeapMaxRequest / 2) vm_raise_out_of_memory(vm);
        }
    });
    set_text(vm, result, out);
}

static void string_member(ScriptVM* vm, int member, const ScriptValue& self, ScriptValue* args, ScriptValue* result)
{
    // This view suits the helpers that run no script before using it. Members that convert
    // arguments first get self and take the units again later.
    Units s = units_of(self);
    int64_t i;
    switch (member) {
    case STRING_CHAR_AT:
        // As uint32_t an index of -1 becomes 4294967295, so this one comparison refuses it
        // together with positions past the end.
        if (integer_argument(args, 1, &i) && (uint32_t)i < s.size()) set_units(vm, result, s.substr((uint32_t)i, 1));
        else value_static_ascii(vm, result, u"");
        break;
    case STRING_CHAR_CODE_AT:
        // With no argument the first unit is meant. A non-integer argument or a position outside
        // the text gives NaN, where charAt gives an empty string.
        i = 0;
        if ((proc_arg_count(args) == 0 || integer_argument(args, 1, &i)) && (uint32_t)i < s.size())
            *result = value_int(s[(uint32_t)i]);
        else
            *result = value_nan();
        break;
    case STRING_CONCAT: string_concat_all(vm, s, args, result); break;
    case STRING_INDEX_OF: *result = value_int(index_of(self, vm, args)); break;
    case STRING_LAST_INDEX_OF: *result = value_int(last_index_of(self, vm, args)); break;
    case STRING_MATCH:
        // A string argument is not made into a pattern; without a RegExp the result is an empty
        // array.
        if (regexp_instance(vm, proc_arg(args, 1), nullptr)) {
            regexp_string_match(vm, args[1], self, result);
        } else {
            array_new(result, vm, 0);
        }
        break;
    case STRING_REPLACE: string_replace(vm, self, args, result); break;
    case STRING_SEARCH: string_search(vm, self, args, result); break;
    case STRING_SLICE: string_slice(vm, s, args, result); break;
    case STRING_SPLIT: string_split(vm, self, args, result); break;
    case STRING_SUBSTR: string_substr(vm, s, args, result); break;
    case STRING_SUBSTRING: string_substring(vm, s, args, result); break;
    case STRING_TO_LOWER_CASE: string_case(vm, s, false, result); break;
    case STRING_TO_UPPER_CASE: string_case(vm, s, true, result); break;
    // Takes the HTML members: STRING_BOLD - STRING_ANCHOR is 3, the entry for bold. A new member
    // placed before STRING_ANCHOR needs its own case, or it would index the table with a negative
    // number.
    default: string_html(vm, self, member - STRING_ANCHOR, args, result); break;
    }
}

// Answers 1 when the member was handled and 0 when it was not. An instance that is null or not a
// string is treated as the class itself, on which toString, valueOf and fromCharCode still work.
static int String_method(ScriptVM* vm, ClassDescriptor* cls, void* instance, uint32_t atom, ScriptValue* result,
                         ScriptValue* args)
{
    const ScriptValue* self = (const ScriptValue*)instance;
    if (self && self->tag != TagString) self = nullptr;
    if (atom == vm->atom_to_string || atom == vm->atom_value_of) {
        if (self) *result = *self;
        else if (atom == vm->atom_to_string) value_static_ascii(vm, result, u"[Object String]");
        else class_object_of(vm, cls, "String", result);
        return 1;
    }
    int member = class_member_index(cls, atom, STRING_COUNT);
    if (member == STRING_FROM_CHAR_CODE) {
        string_from_char_code(vm, args, result);
        return 1;
    }
    // STRING_LENGTH is 0, so this refuses length, which String_property serves, along with any
    // negative index.
    if (member <= STRING_LENGTH || !self) return 0;
    // The receiver stays reachable while argument conversions run scripts.
    ScriptValue receiver = *self;
    TemporaryRoots roots(vm);
    roots.add(&receiver);
    string_member(vm, member, receiver, args, result);
    return 1;
}

static int String_property(ScriptVM*, ClassDescriptor* cls, void* instance, uint32_t atom, int set, ScriptValue* value)
{
    // length is the one member served as a property; other atoms are answered with 0.
    if (class_member_index(cls, atom, STRING_COUNT) != STRING_LENGTH) return 0;
    const ScriptValue* self = (const ScriptValue*)instance;
    if (!self || self->tag != TagString) return 0;
    if (!set) *value = value_int(self->u.s->length);
    return 1;  // assigning the length is accepted and ignored
}

// Called as a function, String only converts its first argument. It adds no property object, which
// String_construct does.
static void String_call(ScriptVM* vm, ClassDescriptor*, void*, ScriptValue* result, ScriptValue* args)
{
    if (proc_arg_count(args) == 0) value_static_ascii(vm, result, u"");
    else value_to_string(vm, args[1], result);
}

// A copy of the text with its own property object.
static void String_construct(ScriptVM* vm, ClassDescriptor* cls, ScriptValue* args, ScriptValue* result)
{
    // Given a value before it is rooted, so the root never refers to an uninitialized cell.
    ScriptValue text = value_undefined();
    TemporaryRoots roots(vm);
    roots.add(&text);
    if (proc_arg_count(args) == 0) value_static_ascii(vm, &text, u"");
    else value_to_string(vm, args[1], &text);
    // The text is copied even when the argument was a string already, so the property object set
    // next belongs to the new string and not to the argument.
    string_make_copy(result, text.u.s->length, vm, text.u.s->text);
    result->u.s->prototype = object_new_with_proto(vm, cls->prototype);
}

void String_Register(ScriptVM* vm)
{
    ClassDescriptor* cls = class_define(vm);
    cls->call = String_call;
    cls->method = String_method;
    cls->property = String_property;
    cls->construct = String_construct;
    class_intern_members(vm, cls, member_names, STRING_COUNT);
    class_bind_global(vm, cls, "String");
    // Ties the class to the string tag, which makes it the class of plain string values as well as
    // of constructed ones.
    class_set_type(vm, cls, TagString);
}
