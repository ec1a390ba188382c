// The XML of the movie's ExternalInterface channel: value elements read into
// script values, script values written as value elements, and a request text
// split into its function name and argument values.
//
// Every function here allocates in the interpreter's heap and must run inside
// a host entry (vm_host_entry): running out of memory or nesting too deeply
// raises a runtime error instead of answering.
#pragma once

#include <string>
#include <vector>

#include "engine/vm/vm.h"
#include "xml_node.h"

// One value element (undefined, null, true, false, number, string, array,
// object); false, with *out untouched, for any other element.
bool ReadXmlValue(ScriptVM* vm, const XmlNodeRef& element, ScriptValue* out);

// The "number" element's text: an integer in base 0x/0/decimal, a double when
// the integer stops at a decimal point or exponent or does not fit, NaN when
// nothing can be read; empty text is 0.
ScriptValue ReadXmlNumber(const std::u16string& text);

// Appends the value's element to text. Host objects are written as new handles.
void WriteXmlValue(ScriptVM* vm, std::u16string& text, const ScriptValue& value);

// Text with the five XML special characters escaped.
void AppendEscapedXml(std::u16string& text, const char16_t* s, size_t length);

// A request as the movie sends it: an "invoke" element naming the function,
// with the values of its "arguments" element in ProcArgs form; or, without
// an "invoke" element, the single value that the document's first child is.
// The argument cells and the single value are held in roots for as long as
// the caller keeps the ExternalRequest and its roots scope.
struct ExternalRequest {
    bool parsed = false;         // the text was XML
    bool invoke = false;         // it had an "invoke" element
    bool has_name = false;       // ... with a "name" attribute
    std::string name;            // that name, in the ANSI code page
    bool has_arguments = false;  // ... and an "arguments" element
    std::vector<ScriptValue> args;  // ProcArgs: args[0] the count, then the values that read
    bool has_value = false;         // without "invoke": whether the first child read as a value
    ScriptValue value = value_undefined();
};
void ParseExternalXml(ScriptVM* vm, const std::u16string& text, ExternalRequest& request, TemporaryRoots& roots);
