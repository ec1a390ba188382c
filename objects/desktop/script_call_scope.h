// Calls into scripts that a window message, a control event or a system
// callback starts are counted, so that a close of the main window asked for
// meanwhile can wait until none runs. Portable.
#pragma once

int& ReentrancyCount();

class ScriptCallScope {
public:
    ScriptCallScope() { ++ReentrancyCount(); }
    ~ScriptCallScope() { --ReentrancyCount(); }
    ScriptCallScope(const ScriptCallScope&) = delete;
    ScriptCallScope& operator=(const ScriptCallScope&) = delete;
};
