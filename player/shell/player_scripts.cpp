/*
 * Runs compiled script resources, source text and script files in one interpreter that is kept
 * between runs. A resource run goes from the cache to EnsureInterp and on to RunCompiledScript,
 * and its value stays in the interpreter's result cell. Cached images outlive DestroyInterp, so a
 * serial number ties their recorded constants to one interpreter.
 */
#include "player_scripts.h"

#include "engine/vm/module.h"
#include "engine/vm/script_interp.h"
#include "player_exceptions.h"
#include "trace_log_script.h"

// The returned loader holds a reference, so the provider must outlive it. The catch keeps a
// corrupt resource from throwing through the cache, which expects a plain false.
ScriptResourceCache::Loader ResourceScriptLoader(ResourceProvider& resources)
{
    return [&resources](const std::string& name, std::vector<uint8_t>& image) {
        try {
            return LoadPackedResourceQuiet(resources, name, kScriptResourceType, image);
        } catch (const CKavBaseException&) {
            return false;
        }
    };
}

PlayerScripts::PlayerScripts(ScriptResourceCache::Loader loader, const ClassRegistrarList* registrars)
    : cache_(std::move(loader)), registrars_(registrars)
{
}

PlayerScripts::~PlayerScripts()
{
    FreeScriptResourceCache();
}

ScriptInterp* PlayerScripts::EnsureInterp()
{
    if (interp_) return interp_;
    interp_ = interp_create(nullptr, registrars_);
    if (!interp_) return nullptr;
    vm_set_trace_sink(interp_->vm, TraceSinkToLog, nullptr);
    // Counted only on success. The first interpreter is 1, so a fresh cache entry with serial 0
    // never matches.
    interp_serial_++;
    return interp_;
}

void PlayerScripts::DestroyInterp()
{
    if (interp_) interp_destroy(interp_);
    interp_ = nullptr;
}

// An entry first run in interpreter 1 reuses its constants there. Once interpreter 2 replaces it,
// the serials differ, the constants are loaded anew and the entry records 2.
int PlayerScripts::RunCompiledScript(ScriptCacheEntry& entry)
{
    if (!interp_) return 0;
    CompiledScript* script = module_load_memory(entry.image.data(), entry.image.size());
    if (!script) return 0;
    // The recorded base is only valid in the interpreter that recorded it;
    // a new interpreter gets the image's constants loaded again.
    if (entry.interpreterSerial == interp_serial_) {
        script->constant_base = entry.constantBase;
        script->constants_loaded = true;
    }
    int ran = module_run(interp_->vm, script);
    if (script->constants_loaded) {
        entry.constantBase = script->constant_base;
        entry.interpreterSerial = interp_serial_;
    }
    module_free(script);
    return ran;
}

// The pointer leads into the interpreter and is valid only as long as that lives. A failed run is
// not reported here.
const ScriptValue* PlayerScripts::RunScriptResource(const std::string& name)
{
    ScriptCacheEntry* entry = FindScriptResource(name);
    if (!entry || !EnsureInterp()) return nullptr;
    RunCompiledScript(*entry);
    return &interp_->vm->result;
}

int PlayerScripts::EvalSource(const char* text)
{
    return EnsureInterp() ? interp_eval_source(interp_, text ? text : "") : 0;
}

int PlayerScripts::RunFile(const char* path)
{
    return EnsureInterp() ? interp_run_file(interp_, path ? path : "") : 0;
}

// The value is written only when the result is true.
bool PlayerScripts::ResultBoolean(bool* value) const
{
    if (!interp_ || interp_->vm->result.tag != TagBoolean) return false;
    *value = interp_->vm->result.u.b != 0;
    return true;
}

void PlayerScripts::FreeScriptResourceCache()
{
    cache_.Clear();
    DestroyInterp();
}

bool RunScriptOnce(ResourceProvider& resources, const std::string& name, const ClassRegistrarList* registrars)
{
    std::vector<uint8_t> image;
    if (!ResourceScriptLoader(resources)(name, image)) return false;
    ScriptInterp* interp = interp_create(nullptr, registrars);
    if (!interp) return false;
    vm_set_trace_sink(interp->vm, TraceSinkToLog, nullptr);
    int ran = interp_run_image(interp, image.data(), image.size());
    interp_destroy(interp);
    return ran == 1;
}
