// The registration list with the core library's classes.
#include <vector>

#include "engine/corelib/corelib.h"
#include "engine/vm/class.h"

ClassRegistrarList corelib_registrars()
{
    static const std::vector<ClassRegistrar> list = [] {
        std::vector<ClassRegistrar> registrars = {Date_Register, Math_Register};
        ClassRegistrarList basic = class_basic_registrars();
        registrars.insert(registrars.end(), basic.registrars, basic.registrars + basic.count);
        return registrars;
    }();
    return ClassRegistrarList{list.data(), list.size()};
}
