/*
 * Turns a list of ANSI texts into a script array, adding the array to the temporary roots before
 * the element strings are made and setting its length last.
 */
#include "objects/media/inet/script_values.h"

#include "engine/vm/array.h"
#include "engine/vm/vm.h"
#include "objects/desktop/host_text.h"

void make_text_array(ScriptVM* vm, ScriptValue* out, const std::vector<std::string>& texts)
{
    TemporaryRoots roots(vm);
    array_new(out, vm, 0);
    roots.add(out);
    for (size_t i = 0; i < texts.size(); ++i) {
        ScriptValue element;
        host_text_from_ansi(vm, &element, texts[i]);
        array_add_element(vm, *out, element, i);
    }
    out->u.a->length = texts.size();
}
