// Where the Date class takes the clock and the local offset from. The
// system's by default; tests pin both before creating an interpreter.
#pragma once

#include "engine/corelib/date_system.h"

struct DateEnvironment {
    DateClock clock;
    double (*local_offset)(void* user);  // ms, positive west; read at registration
    void* user;
};

// Replaces the environment for classes registered from now on (null: the system's).
void date_set_environment(const DateEnvironment* environment);
