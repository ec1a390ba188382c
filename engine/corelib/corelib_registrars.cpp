// The registration list with the core library's classes: the engine's fixed
// order, without the application's classes that the player puts between
// them (Folder, File, Drive, the streams between Date and Math).
#include "engine/corelib/corelib.h"

static const ClassRegistrar kCoreRegistrars[] = {
    GlobalFunctions_Register, Date_Register,     Math_Register,   RegExp_Register, Array_Register,
    Boolean_Register,         Function_Register, Number_Register, String_Register, Object_Register,
};

ClassRegistrarList corelib_registrars()
{
    return ClassRegistrarList{kCoreRegistrars, sizeof kCoreRegistrars / sizeof kCoreRegistrars[0]};
}
