// Application's interval timers: thread timers of the GUI thread whose
// callback calls a script function, or a method of an object, with the
// arguments given when the timer was set. The table is process-wide; each
// entry remembers its interpreter and keeps its values rooted there.
// Windows only.
#pragma once

#include <cstdint>

#include "engine/vm/vm.h"

// Starts a timer calling target (a function, or an object with method
// non-null) with `count` extra arguments; the timer id, or 0.
uint32_t StartIntervalTimer(ScriptVM* vm, const ScriptValue& target, const char* method, uint32_t period,
                            const ScriptValue* extra, int64_t count);
// Kills the timer and forgets its entry; unknown ids do nothing.
void ClearIntervalTimer(uint32_t id);
// Kills every timer that calls into vm (its Application value died or the
// interpreter ends).
void ClearIntervalTimersOf(ScriptVM* vm);
