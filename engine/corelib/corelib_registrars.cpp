// The registration list with the core library's classes.
#include "engine/corelib/corelib.h"

static const ClassRegistrar kCoreRegistrars[] = {
    Date_Register,    Math_Register,   Array_Register,  Boolean_Register,
    Function_Register, Number_Register, String_Register, Object_Register,
};

ClassRegistrarList corelib_registrars()
{
    return ClassRegistrarList{kCoreRegistrars, sizeof kCoreRegistrars / sizeof kCoreRegistrars[0]};
}
