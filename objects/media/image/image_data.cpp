/*
 * Wraps a header block and a pixel block in a script Image object and hands them back out.
 * Image_FromDib takes ownership at once, so its failure branches free both blocks.
 */
#include "objects/media/image/image_data.h"

#include <cstdlib>

#include "engine/vm/class.h"
#include "engine/vm/error.h"

void Image_FromDib(ScriptVM* vm, ScriptValue* result, void* header, void* bits)
{
    // The class the registrar bound, even when a script has since put
    // something else into the global.
    ClassDescriptor* cls = class_registered(vm, "Image");
    if (!cls) {
        std::free(header);
        std::free(bits);
        *result = value_null();
        return;
    }
    ImageData* data = static_cast<ImageData*>(vm_calloc(nullptr, 1, sizeof(ImageData)));
    if (!data) {
        std::free(header);
        std::free(bits);
        vm_raise_out_of_memory(vm);
    }
    data->header = header;
    data->bits = bits;
    class_bind(vm, result, cls, data);
}

void Image_GetDib(ScriptVM* vm, const ScriptValue& value, void** header, void** bits)
{
    if (value.tag != TagHostObject) return;
    HostObject* object = value.u.h;
    // The descriptor is compared before the cast below, because instance is an ImageData only for
    // objects of the registered Image class.
    if (!object->instance || object->descriptor != class_registered(vm, "Image")) return;
    ImageData* data = static_cast<ImageData*>(object->instance);
    *header = data->header;
    *bits = data->bits;
}
