/*
 * Moves text between script values and ANSI strings, with the argument and array helpers built on
 * the two single-string conversions, and copies system error text into the interpreter's message
 * buffer.
 */
#include "objects/desktop/host_text.h"

#include <cstring>

#include "engine/corelib/class_support.h"
#include "engine/vm/array.h"
#include "engine/vm/class.h"
#include "engine/vm/convert.h"
#include "engine/vm/string.h"
#include "engine/vm/vm.h"
#include "player/system_error.h"

std::string host_text_to_ansi(ScriptVM* vm, const ScriptValue& value)
{
    ScriptValue text = value;
    if (text.tag != TagString) value_to_string(vm, value, &text);
    // The buffer belongs to this function and goes back through vm_free; a null one gives an empty
    // string.
    char* bytes = string_to_ansi(vm, text);
    std::string ansi(bytes ? bytes : "");
    vm_free(bytes);
    return ansi;
}

void host_text_from_ansi(ScriptVM* vm, ScriptValue* out, const std::string& text)
{
    string_from_ansi(vm, out, text.data(), text.size());
}

bool host_text_argument(ScriptVM* vm, const ScriptValue* args, int64_t k, std::string* text)
{
    ScriptValue value = proc_arg(args, k);
    if (value.tag != TagString) return false;
    *text = host_text_to_ansi(vm, value);
    return true;
}

void host_text_array_from_ansi(ScriptVM* vm, ScriptValue* out, const std::vector<std::string>& texts)
{
    TemporaryRoots roots(vm);
    array_new(out, vm, 0);
    // The array must be rooted before the loop, to stay alive while the element strings are
    // allocated.
    roots.add(out);
    for (size_t i = 0; i < texts.size(); ++i) {
        ScriptValue element;
        host_text_from_ansi(vm, &element, texts[i]);
        array_add_element(vm, *out, element, i);
    }
    out->u.a->length = texts.size();
}

std::u16string host_text_units(const ScriptValue& text)
{
    const ScriptString* s = text.u.s;
    return s->length ? std::u16string(s->text, s->length) : std::u16string();
}

void host_put_system_error(ScriptVM* vm, uint32_t code)
{
    std::string text;
    // One byte less than the buffer leaves room for the terminator that the copy below includes.
    with_native_memory(vm, [&] { text = SystemErrorText(code, kSystemTextUserLanguage, kVmMessageSize - 1); });
    std::memcpy(vm->message, text.c_str(), text.size() + 1);
}
