#include "objects/desktop/application/interval_timers.h"
#include "objects/desktop/script_call_scope.h"

#include <windows.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "callback_guard.h"
#include "engine/vm/calls.h"
#include "objects/desktop/script_handler.h"

namespace {

// The target and the extra arguments live on the script heap: root nodes of
// the entry's interpreter keep them alive while the entry exists.
struct IntervalTimerEntry {
    ScriptVM* vm;
    RootNode* target;
    bool has_method;
    std::string method;
    std::vector<RootNode*> arguments;
};

std::unordered_map<UINT_PTR, IntervalTimerEntry>& IntervalTimerTable()
{
    static std::unordered_map<UINT_PTR, IntervalTimerEntry> table;
    return table;
}

void ReleaseEntry(IntervalTimerEntry& entry)
{
    vm_root_remove(entry.vm, entry.target);
    for (RootNode* node : entry.arguments) vm_root_remove(entry.vm, node);
    entry.arguments.clear();
}

void CALLBACK OnIntervalTimer(HWND, UINT, UINT_PTR id, DWORD)
{
    // A handler nested too deep (one that pumps messages while the timer
    // keeps firing) is dropped with a trace line; nothing escapes into the
    // system's frames.
    classlib::GuardCallback("OnIntervalTimer", [&] {
        auto& table = IntervalTimerTable();
        auto found = table.find(id);
        if (found == table.end()) return;
        // The call may clear this timer (or others): work on copies, kept
        // reachable for the length of the call.
        IntervalTimerEntry& entry = found->second;
        ScriptVM* vm = entry.vm;
        if (handler_call_too_deep(vm)) return;
        ScriptValue target = entry.target->value;
        const bool has_method = entry.has_method;
        const std::string method = entry.method;
        std::vector<ScriptValue> args(entry.arguments.size() + 1);
        args[0] = value_int(int64_t(entry.arguments.size()));
        for (size_t i = 0; i < entry.arguments.size(); ++i) args[i + 1] = entry.arguments[i]->value;

        TemporaryRoots roots(vm);
        roots.add(&target);
        for (ScriptValue& cell : args) roots.add(&cell);
        ScriptCallScope running;
        const uint32_t cells = uint32_t(args.size());
        if (has_method) vm_call_method(vm, target, method.c_str(), cells, args.data());
        else vm_call_value(vm, nullptr, target, cells, args.data());
    });
}

}  // namespace

uint32_t StartIntervalTimer(ScriptVM* vm, const ScriptValue& target, const char* method, uint32_t period,
                            const ScriptValue* extra, int64_t count)
{
    UINT_PTR id = SetTimer(nullptr, 0, period, OnIntervalTimer);
    if (!id) return 0;
    IntervalTimerEntry entry{vm, nullptr, method != nullptr, method ? method : "", {}};
    try {
        entry.target = vm_root_add(vm, target);
        for (int64_t i = 0; i < count; ++i) entry.arguments.push_back(vm_root_add(vm, extra[i]));
        auto& slot = IntervalTimerTable()[id];
        if (slot.vm) ReleaseEntry(slot);  // a stale entry under a reused id
        slot = std::move(entry);
    } catch (...) {
        KillTimer(nullptr, id);
        if (entry.target) ReleaseEntry(entry);
        throw;
    }
    return uint32_t(id);
}

void ClearIntervalTimer(uint32_t id)
{
    auto& table = IntervalTimerTable();
    auto found = table.find(id);
    if (found == table.end()) return;
    if (id != 0) KillTimer(nullptr, id);
    ReleaseEntry(found->second);
    table.erase(found);
}

void ClearIntervalTimersOf(ScriptVM* vm)
{
    auto& table = IntervalTimerTable();
    for (auto it = table.begin(); it != table.end();) {
        if (it->second.vm != vm) {
            ++it;
            continue;
        }
        KillTimer(nullptr, it->first);
        ReleaseEntry(it->second);
        it = table.erase(it);
    }
}
