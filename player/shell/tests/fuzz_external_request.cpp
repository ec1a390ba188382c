// Request decoding under the fuzzer: any text as the movie's request, its
// values read and written back as a reply.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/vm/error.h"
#include "engine/vm/script_interp.h"
#include "external_xml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ScriptInterp* interp = interp_create(nullptr, nullptr);
    // Two bytes a code unit, little-endian: the movie's text is UTF-16.
    std::u16string text;
    for (size_t i = 0; i + 1 < size; i += 2) text.push_back(char16_t(data[i] | data[i + 1] << 8));
    ScriptVM* vm = interp->vm;
    vm_host_entry(vm, true, true, [&] {
        TemporaryRoots roots(vm);
        ExternalRequest request;
        ParseExternalXml(vm, text, request, roots);
        std::u16string reply;
        for (size_t i = 1; i < request.args.size(); i++) WriteXmlValue(vm, reply, request.args[i]);
        if (request.has_value) WriteXmlValue(vm, reply, request.value);
        return 1;
    });
    // Handles made for host objects would pile up; none can be read from XML, but drop any.
    while (vm->root_head) vm_root_remove(vm, vm->root_head);
    return 0;
}
