// The player's one global interpreter and the runs of its compiled script
// resources. The interpreter is made on the first run that needs it and
// lives until Zelph_Quit, the closing of the main window or the end of the
// session; a later run makes a new one.
#pragma once

#include <cstdint>
#include <string>

#include "engine/vm/vm.h"
#include "project_resources.h"
#include "script_resource_cache.h"

struct ScriptInterp;

// Loads script resources (type ZELPH) as packed records; a missing or
// corrupt resource is passed over in silence.
ScriptResourceCache::Loader ResourceScriptLoader(ResourceProvider& resources);

class PlayerScripts {
public:
    // registrars: the classes every interpreter registers (null: the
    // engine's own list).
    PlayerScripts(ScriptResourceCache::Loader loader, const ClassRegistrarList* registrars);
    ~PlayerScripts();
    PlayerScripts(const PlayerScripts&) = delete;
    PlayerScripts& operator=(const PlayerScripts&) = delete;

    ScriptInterp* interp() const { return interp_; }
    // The global interpreter, made when there is none; null when it cannot be made.
    ScriptInterp* EnsureInterp();
    void DestroyInterp();

    ScriptCacheEntry* FindScriptResource(const std::string& name) { return cache_.Find(name); }
    // Runs the entry's image in the global interpreter (which must exist);
    // 1 when its top level ran to the end. The value is in the result cell.
    int RunCompiledScript(ScriptCacheEntry& entry);
    // FindScriptResource, the interpreter made when needed, the run: the
    // result cell, or null when the resource is not there.
    const ScriptValue* RunScriptResource(const std::string& name);
    // Source text and script files (".zsc" compiled, ".zss" source).
    int EvalSource(const char* text);
    int RunFile(const char* path);

    // The global interpreter's result cell holds a boolean: true with it.
    bool ResultBoolean(bool* value) const;

    // Frees the cache entries and the interpreter.
    void FreeScriptResourceCache();

private:
    ScriptResourceCache cache_;
    const ClassRegistrarList* registrars_;
    ScriptInterp* interp_ = nullptr;
    uint64_t interp_serial_ = 0;  // counts the interpreters made, naming the current one
};

// Runs a script resource in a fresh interpreter that is destroyed at once
// (the install and uninstall scripts); false when the resource is missing
// or the run failed.
bool RunScriptOnce(ResourceProvider& resources, const std::string& name, const ClassRegistrarList* registrars);
