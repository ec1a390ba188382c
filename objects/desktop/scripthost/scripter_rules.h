// The parts of the Active Scripting host that need no system: the members
// of the "Scripter" object by name and the text of a script error.
#pragma once

#include <cstdint>
#include <string>

// Dispatch ids of the Scripter object's members.
enum ScripterMember : int32_t {
    SCRIPTER_FLASH_PLAYER = 1,
    SCRIPTER_HOST_CREATE_OBJECT = 2,
    SCRIPTER_TRACE = 3,
};

// The named item under which the host shows itself to the engine.
extern const char16_t kScripterItemName[];

// The dispatch id of a member name (compared without regard to ASCII case,
// as script engines expect of automation names), or -1.
int32_t ScripterMemberId(const char16_t* name);

// True when the two names are equal without regard to ASCII case.
bool SameItemName(const char16_t* a, const char16_t* b);

// What an engine reports about an error in the code it runs.
struct ScriptErrorReport {
    std::string description;  // ANSI
    std::string source;       // ANSI
    uint32_t line;            // counted from 0, as the engine gives it
    uint16_t code;            // the error's wCode
    int32_t scode;
};

// "description\nSrc: source\nLine:N Error:N Scode:hex".
std::string FormatScriptError(const ScriptErrorReport& report);
