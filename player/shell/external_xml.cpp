/*
 * Converts between the channel's XML elements and script values, and splits a request into a
 * function name and arguments. ParseExternalXml drives the reading side: ReadXmlValue picks a
 * reader by element name, and ReadArray and ReadObject call it again for nested values.
 * WriteXmlValue mirrors this by value tag, with WriteArray and WriteObject recursing into it.
 * Script values under construction are registered in TemporaryRoots before the next heap
 * allocation. Host objects leave as handle numbers and are read back here as plain numbers;
 * turning those into objects again is a separate step.
 */
#include "external_xml.h"

#include <cstring>

#include "engine/vm/ansi.h"
#include "engine/vm/array.h"
#include "engine/vm/class.h"
#include "engine/vm/convert.h"
#include "engine/vm/error.h"
#include "engine/vm/number_text.h"
#include "engine/vm/object.h"
#include "engine/vm/string.h"
#include "external_handles.h"

namespace {

// Folds ASCII letters only, independent of the locale; other characters pass unchanged.
char16_t Lower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

// Only the element's own name is folded, so the name argument must be given in lower case: "Array"
// in the document matches "array" here. A node without a name matches nothing.
bool NameIs(const XmlNodeRef& element, const char* name)
{
    const std::u16string* actual = element.GetName();
    if (!actual || actual->size() != std::strlen(name)) return false;
    for (size_t i = 0; i < actual->size(); i++)
        if (Lower((*actual)[i]) != static_cast<char16_t>(name[i])) return false;
    return true;
}

std::u16string ElementText(const XmlNodeRef& element)
{
    const std::u16string* text = element.GetText(0);
    return text ? *text : std::u16string();
}

std::string ToAnsi(const std::u16string& text)
{
    // The first call has no buffer and only measures; the second fills a string of exactly that
    // size.
    size_t n = ansi_from_utf16(text.data(), text.size(), nullptr, 0);
    std::string ansi(n, '\0');
    if (n) ansi_from_utf16(text.data(), text.size(), &ansi[0], n);
    return ansi;
}

// A signed decimal index as _wtoi64 reads it: blanks, a sign, digits; 0 without digits.
int64_t ReadDecimalIndex(const std::u16string& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) i++;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    uint64_t n = 0;
    // Stops at the first character that is not a digit, so "12abc" gives 12 and " -3" gives -3.
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; i++) n = n * 10 + uint64_t(text[i] - u'0');
    return negative ? -static_cast<int64_t>(n) : static_cast<int64_t>(n);
}

// The "id" attribute and the first child of a "property" element.
bool ReadProperty(const XmlNodeRef& property, const std::u16string*& id, XmlNodeRef& value)
{
    // The id pointer is not set when the element has another name, so callers may use id and value
    // only after a true result.
    if (!NameIs(property, "property")) return false;
    id = property.GetAttribute(u"id");
    value = property.GetChild(0);
    return id && value;
}

// The array is no longer rooted here once this returns, so the caller must hold *out before it
// allocates again.
void ReadArray(ScriptVM* vm, const XmlNodeRef& element, ScriptValue* out)
{
    ScriptValue array;
    array_new(&array, vm, 0);
    ScriptValue value = value_undefined();  // held while the element's entry is allocated
    TemporaryRoots roots(vm);
    roots.add(&array);
    roots.add(&value);
    uint64_t length = 0;
    for (size_t i = 0; i < element.GetChildCount(); i++) {
        const std::u16string* id;
        XmlNodeRef child;
        if (!ReadProperty(element.GetChild(i), id, child)) continue;
        if (!ReadXmlValue(vm, child, &value)) continue;
        int64_t index = ReadDecimalIndex(*id);
        if (index < 0) continue;  // no element can live there
        array_set_element(vm, array, value, static_cast<uint64_t>(index));
        // The length is one past the highest index stored, not the number of entries: ids 2 and 5
        // give a length of 6, and an array without usable entries gets 0.
        if (static_cast<uint64_t>(index) >= length) length = static_cast<uint64_t>(index) + 1;
    }
    array.u.a->length = length;
    *out = array;
}

void ReadObject(ScriptVM* vm, const XmlNodeRef& element, ScriptValue* out)
{
    ScriptValue object = value_object(object_new(vm));
    ScriptValue value = value_undefined();  // held while the property's slot is allocated
    TemporaryRoots roots(vm);
    roots.add(&object);
    roots.add(&value);
    for (size_t i = 0; i < element.GetChildCount(); i++) {
        const std::u16string* id;
        XmlNodeRef child;
        if (!ReadProperty(element.GetChild(i), id, child)) continue;
        if (!ReadXmlValue(vm, child, &value)) continue;
        std::string name = ToAnsi(*id);
        // Property names are atoms in the ANSI code page, hence the conversion first. The name is
        // interned by its length, not up to a terminator.
        object_put_property(vm, object.u.o, atom_intern_n(vm, name.data(), name.size()), value);
    }
    *out = object;
}

void AppendAscii(std::u16string& text, const char* s)
{
    while (*s) text.push_back(static_cast<char16_t>(static_cast<unsigned char>(*s++)));
}

void AppendNumber(std::u16string& text, const ScriptValue& value)
{
    char digits[kNumberTextMax];
    // Integers and doubles have their own formatters; the remaining tag that WriteXmlValue sends
    // here is TagNaN, which has no digits to format.
    if (value.tag == TagInteger) number_format_int(value.u.i, digits);
    else if (value.tag == TagDouble) number_format_g(value.u.d, digits);
    else std::strcpy(digits, "NaN");
    AppendAscii(text, "<number>");
    AppendAscii(text, digits);
    AppendAscii(text, "</number>");
}

void AppendString(std::u16string& text, const ScriptString* s)
{
    AppendAscii(text, "<string>");
    // ReadXmlValue turns this text back into an empty string, so the two must change together. A
    // string that really holds "null" has the same written form.
    if (s->length == 0) AppendAscii(text, "null");  // the empty string's written form
    else AppendEscapedXml(text, s->text, s->length);
    AppendAscii(text, "</string>");
}

void WriteArray(ScriptVM* vm, std::u16string& text, const ScriptArray* array)
{
    AppendAscii(text, "<array>");
    // Each cell is written with its own index as the id, so gaps need no filler and ReadArray
    // restores positions from the ids, not from the order of the elements.
    array_each_in_chain_order(array, [&](uint64_t index, const ScriptValue* cell) {
        char digits[kNumberTextMax];
        number_format_int(static_cast<int64_t>(index), digits);
        AppendAscii(text, "<property id=\"");
        AppendAscii(text, digits);
        AppendAscii(text, "\">");
        WriteXmlValue(vm, text, *cell);
        AppendAscii(text, "</property>");
    });
    AppendAscii(text, "</array>");
}

void WriteObject(ScriptVM* vm, std::u16string& text, const ScriptObject* object)
{
    AppendAscii(text, "<object>");
    // Names and values are parallel: atoms[slot] names the property whose value is
    // object->values[slot].
    const uint32_t* atoms = object_slot_atoms(object);
    for (uint32_t slot = 0; slot < object->slot_count; slot++) {
        uint32_t atom = atoms[slot];
        // The prototype link, freed slots and slots without a name are not properties.
        if (atom == 0 || atom == kSlotFreed || atom == kSlotUnnamed) continue;
        const char* name = atom_name(vm, atom);
        // Measured and then filled, the reverse of ToAnsi: atom names are ANSI, the XML text is
        // UTF-16.
        size_t n = ansi_to_utf16(name, std::strlen(name), nullptr, 0);
        std::u16string wide(n, u'\0');
        if (n) ansi_to_utf16(name, std::strlen(name), &wide[0], n);
        AppendAscii(text, "<property id=\"");
        // The name goes inside a quoted attribute, where an unescaped quote would end the id
        // early.
        AppendEscapedXml(text, wide.data(), wide.size());
        AppendAscii(text, "\">");
        WriteXmlValue(vm, text, object->values[slot]);
        AppendAscii(text, "</property>");
    }
    AppendAscii(text, "</object>");
}

}  // namespace

ScriptValue ReadXmlNumber(const std::u16string& text)
{
    if (text.empty()) return value_int(0);
    size_t end = 0;
    double d = 0;
    int64_t i = 0;
    int parsed = string_parse_integer_n(text.data(), text.size(), &end, 0, &d, &i);
    if (parsed == ParseInteger) {
        // The character that stopped the integer parser decides. "12" ends the text and "12abc"
        // stops at a letter that is no exponent mark, so both give the integer 12; "12.5" stops at
        // the point and is read again from the start as the double 12.5.
        char16_t stop = end < text.size() ? text[end] : 0;
        if (stop != u'.' && stop != u'E' && stop != u'e' && stop != u'D' && stop != u'd') return value_int(i);
    } else if (parsed == ParseDouble) {
        return value_double(d);
    }
    // A decimal point, an exponent or no digits at all: the text as a decimal double.
    if (number_read_double(text.data(), text.size(), &d) == 0) return value_nan();
    return value_double(d);
}

bool ReadXmlValue(ScriptVM* vm, const XmlNodeRef& element, ScriptValue* out)
{
    NestingGuard depth(vm);  // nested arrays and objects recurse
    if (NameIs(element, "undefined")) {
        *out = value_undefined();
    } else if (NameIs(element, "null")) {
        *out = value_null();
    } else if (NameIs(element, "true")) {
        *out = value_bool(true);
    } else if (NameIs(element, "false")) {
        *out = value_bool(false);
    } else if (NameIs(element, "number")) {
        *out = ReadXmlNumber(ElementText(element));
    } else if (NameIs(element, "string")) {
        std::u16string text = ElementText(element);
        // The comparison is exact, unlike that of element names: "NULL" stays a four-character
        // string.
        if (text == u"null") text.clear();
        string_make_copy(out, static_cast<uint32_t>(text.size()), vm, text.empty() ? nullptr : text.data());
    } else if (NameIs(element, "array")) {
        ReadArray(vm, element, out);
    } else if (NameIs(element, "object")) {
        ReadObject(vm, element, out);
    } else {
        // The array, object and argument loops skip such an element and go on with the next one,
        // so one unknown element does not fail the whole request.
        return false;
    }
    return true;
}

void AppendEscapedXml(std::u16string& text, const char16_t* s, size_t length)
{
    // One pass over the source, so the ampersands of inserted entities are not escaped again;
    // "a<b" grows from three characters to six.
    for (size_t i = 0; i < length; i++) {
        switch (s[i]) {
        case u'&': AppendAscii(text, "&amp;"); break;
        case u'<': AppendAscii(text, "&lt;"); break;
        case u'>': AppendAscii(text, "&gt;"); break;
        case u'"': AppendAscii(text, "&quot;"); break;
        case u'\'': AppendAscii(text, "&apos;"); break;
        default: text.push_back(s[i]);
        }
    }
}

void WriteXmlValue(ScriptVM* vm, std::u16string& text, const ScriptValue& value)
{
    NestingGuard depth(vm);  // an array or object that holds itself ends here, not in a stack overflow
    switch (value.tag) {
    case TagUndefined: AppendAscii(text, "<undefined/>"); break;
    case TagNull: AppendAscii(text, "<null/>"); break;
    case TagBoolean: AppendAscii(text, value.u.b ? "<true/>" : "<false/>"); break;
    case TagInteger:
    case TagDouble:
    case TagNaN: AppendNumber(text, value); break;
    case TagString: AppendString(text, value.u.s); break;
    case TagArray: WriteArray(vm, text, value.u.a); break;
    case TagObject: WriteObject(vm, text, value.u.o); break;
    // Each write adds a root node, so the same object written twice gets two numbers, and each
    // keeps it alive until that handle is released.
    case TagHostObject: AppendNumber(text, value_int(MakeHandle(vm, value))); break;
    // Any other kind of value is sent as its string conversion, so it reads back as a string and
    // not as its original kind.
    default: {
        ScriptValue s;
        value_to_string(vm, value, &s);
        TemporaryRoots roots(vm);
        roots.add(&s);
        AppendAscii(text, "<string>");
        // Escaped too: the reply must stay well-formed whatever the text holds.
        if (s.tag == TagString) AppendEscapedXml(text, s.u.s->text, s.u.s->length);
        AppendAscii(text, "</string>");
    }
    }
}

void ParseExternalXml(ScriptVM* vm, const std::u16string& text, ExternalRequest& request, TemporaryRoots& roots)
{
    // Resets what an earlier use left behind, so text that does not parse leaves every flag false
    // and args empty.
    request = ExternalRequest();
    XmlNodeRef document = XmlNode::Parse(text);
    if (!document) return;
    request.parsed = true;

    XmlNodeRef invoke = document.FindChild(u"invoke");
    if (!invoke) {
        // On this path args stays empty, without even the count cell, so callers must check invoke
        // before they read args[0].
        request.has_value = ReadXmlValue(vm, document.GetChild(0), &request.value);
        // The address of the field is registered, not a copy, so the request object must stay in
        // place while roots is in use.
        roots.add(&request.value);
        return;
    }
    request.invoke = true;
    // An empty name attribute still sets has_name; only a missing one leaves it false.
    if (const std::u16string* name = invoke.GetAttribute(u"name")) {
        request.has_name = true;
        request.name = ToAnsi(*name);
    }
    XmlNodeRef arguments = invoke.FindChild(u"arguments");
    // Room for the count cell and every child, even those that turn out unreadable: three children
    // reserve four cells.
    request.args.reserve(arguments.GetChildCount() + 1);  // the cells are rooted in place: no reallocation
    // Holds the count's place. Without an "arguments" element it stays 0, which is already a valid
    // empty argument list.
    request.args.push_back(value_int(0));
    if (!arguments) return;
    request.has_arguments = true;
    for (size_t i = 0; i < arguments.GetChildCount(); i++) {
        ScriptValue value;
        if (!ReadXmlValue(vm, arguments.GetChild(i), &value)) continue;  // not a value: left out
        // Nothing allocates in the script heap between reading the value and rooting its cell, so
        // it cannot be collected in between.
        request.args.push_back(value);
        roots.add(&request.args.back());
    }
    // Counts the values that were read, not the children: three children of which one is skipped
    // leave three cells and a count of 2.
    request.args[0] = value_int(static_cast<int64_t>(request.args.size() - 1));
}
