// Test harness for media classes: a fresh interpreter with the core library
// and the given registrars (the core library's script runner).
#pragma once

#include "engine/corelib/tests/script_runner.h"

using ClassScript = ScriptRunner;
