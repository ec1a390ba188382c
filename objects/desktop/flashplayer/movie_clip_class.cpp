/*
 * Gives scripts a value that stands for a dotted prefix of bound variable names. A read joins the
 * stored path, a dot and the member name, then looks the result up in the current bindings: an
 * exact match yields its cell, a mere prefix yields a new value for the longer path. The value
 * keeps no variable data itself. MovieClip_Register has to run first, because values are made from
 * the class found by its registered name.
 */
#include "objects/desktop/flashplayer/movie_clip_class.h"

#include <algorithm>
#include <string>

#include "engine/corelib/class_support.h"
#include "engine/vm/class.h"
#include "engine/vm/string.h"
#include "objects/desktop/flashplayer/flash_bindings.h"
#include "objects/desktop/flashplayer/flash_player_class.h"
#include "objects/desktop/flashplayer/flash_player_host.h"

namespace {

// Instance data: the path, a NUL-terminated copy in interpreter memory.
const char16_t* path_of(void* instance) { return static_cast<const char16_t*>(instance); }

void make_movie_clip(ScriptVM* vm, const char16_t* path, size_t length, ScriptValue* out)
{
    ClassDescriptor* cls = class_registered(vm, "MovieClip");
    if (!cls) {
        *out = value_undefined();
        return;
    }
    // The unit beyond the copied text stays zero and ends the path, as path_of's callers expect.
    char16_t* copy = static_cast<char16_t*>(vm_calloc(vm, length + 1, sizeof(char16_t)));
    std::copy(path, path + length, copy);
    // class_bind may collect; the copy is not yet anybody's.
    try {
        class_bind(vm, out, cls, copy);
    } catch (...) {
        vm_free(copy);
        throw;
    }
}

const FlashMovieClipServices kMovieClipServices = {make_movie_clip};

int MovieClip_Property(ScriptVM* vm, ClassDescriptor*, void* instance, uint32_t atom, int set, ScriptValue* value)
{
    FlashBindings* bindings = FlashPlayer_Bindings(vm);
    if (!instance || !bindings || !atom_name(vm, atom)) return 0;
    int handled = 0;
    with_native_memory(vm, [&] {
        // With the path "game" and the member "level" this looks up "game.level".
        const std::u16string full = std::u16string(path_of(instance)) + u"." + FlashPlayer_AtomUnits(vm, atom);
        if (ScriptValue* cell = bindings->Find(full)) {
            if (set) *cell = *value;
            else *value = *cell;
            handled = 1;
        } else if (!set && bindings->IsPathPrefix(full)) {
            make_movie_clip(vm, full.data(), full.size(), value);
            handled = 1;
        }
    });
    // Zero leaves the name to the value's own members, as for a write to a mere prefix.
    return handled;
}

int MovieClip_Method(ScriptVM* vm, ClassDescriptor* cls, void*, uint32_t atom, ScriptValue* result, ScriptValue*)
{
    if (atom != *static_cast<uint32_t*>(cls->class_data)) return 0;
    string_from_cstr(vm, result, "[object MovieClip]");
    return 1;
}

}  // namespace

void MovieClip_Register(ScriptVM* vm)
{
    ClassDescriptor* cls = class_define(vm);
    static const char* const kMembers[] = {"toString"};
    class_intern_members(vm, cls, kMembers, 1);
    cls->method = MovieClip_Method;
    cls->property = MovieClip_Property;
    cls->destroy = HostObject_FreeData;
    class_bind_global(vm, cls, "MovieClip");
    FlashPlayer_SetMovieClipServices(&kMovieClipServices);
}
