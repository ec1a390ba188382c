#include "objects/desktop/host_text.h"

#include "engine/vm/convert.h"
#include "engine/vm/string.h"
#include "engine/vm/vm.h"

std::string host_text_to_ansi(ScriptVM* vm, const ScriptValue& value)
{
    ScriptValue text = value;
    if (text.tag != TagString) value_to_string(vm, value, &text);
    char* bytes = string_to_ansi(vm, text);
    std::string ansi(bytes ? bytes : "");
    vm_free(bytes);
    return ansi;
}

void host_text_from_ansi(ScriptVM* vm, ScriptValue* out, const std::string& text)
{
    string_from_ansi(vm, out, text.data(), text.size());
}
