// The record behind every script Window value of one window handle, and the
// process-wide table that finds it by handle. Portable: the handle and the
// window procedure are kept as plain words.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/vm/vm.h"
#include "objects/desktop/script_handler.h"

// Handler cells by index.
enum WindowHandler {
    kOnQueryClose,
    kOnClose,
    kOnEnter,
    kOnLeave,
    kOnHover,
    kOnSize,
    kOnRightClick,  // set by the FlashPlayer object; no Window property
    kOnMove,
    kOnExitSizeMove,
    kOnEnterSizeMove,
    kOnMoving,
    kOnSizing,
    kOnDeactivate,
    kOnActivate,
    kOnMessage,
    kWindowHandlerCount
};

struct WindowRecord {
    ScriptVM* vm = nullptr;          // whose functions the handlers are; null once that interpreter is gone
    uintptr_t window = 0;            // the handle
    uintptr_t previous_proc = 0;     // 0 when the window could not be subclassed
    int32_t hover_active = 0;        // the pointer is tracked inside the window
    int32_t hover_enabled = 1;       // cleared and set by the hover-off and hover-on messages
    HandlerCell handlers[kWindowHandlerCount];
    // The Window value handlers get as `this`. It is held (a root node) only
    // while a handler is set: otherwise the record must not keep its own
    // values alive, or it could never go.
    ScriptValue self = value_null();
    RootNode* self_root = nullptr;
    bool destroyed = false;          // the window got WM_NCDESTROY; the handle may come back for another window
    bool close_requested = false;    // the main window's close went to its close request
};

// A new record for the handle: hover enabled, no handlers, no Window value.
WindowRecord* window_record_new(ScriptVM* vm, uintptr_t window);
// Lets the handlers and the Window value go (when the record's interpreter
// still lives) and frees the record.
void window_record_free(WindowRecord* record);

// A handler cell's value, undefined when empty.
ScriptValue window_record_handler(const WindowRecord* record, int index);
// Stores a function into a handler cell of the record's interpreter (raises
// "Out of memory" as the interpreter does); the Window value is held from
// then on.
void window_record_set_handler(WindowRecord* record, int index, const ScriptValue& value);
bool window_record_has_handlers(const WindowRecord* record);
ScriptValue window_record_value(const WindowRecord* record);
void window_record_set_value(WindowRecord* record, const ScriptValue& value);
// The Window value whose instance data is `holder` is finalised: when it is
// the record's `this`, the record forgets it.
void window_record_forget_value(WindowRecord* record, const void* holder);
// Forgets the handlers and the Window value (their interpreter changes or
// ends, or the window is gone).
void window_record_clear(WindowRecord* record);

struct WindowTableEntry {
    WindowRecord* record;
    uint32_t count;  // Window values that point at the record
    WindowTableEntry* next;
};

// 17 chains, chain = handle mod 17, new entries at the head.
class WindowTable {
public:
    static constexpr size_t kChains = 17;

    // The entry of the live record of a handle (records of destroyed
    // windows are passed over), or null.
    WindowTableEntry* Find(uintptr_t window) const;
    WindowTableEntry* FindRecord(const WindowRecord* record) const;
    // A new entry with count 1 at the head of the record's chain.
    WindowTableEntry* Insert(WindowRecord* record);
    // Unlinks and frees the entry (not its record).
    void Remove(WindowTableEntry* entry);

    template <class Visit>
    void ForEach(Visit&& visit) const {
        for (WindowTableEntry* head : chains_)
            for (WindowTableEntry* e = head; e; e = e->next) visit(*e);
    }
    size_t ChainOf(uintptr_t window) const { return window % kChains; }
    WindowTableEntry* ChainHead(size_t chain) const { return chains_[chain]; }

private:
    WindowTableEntry* chains_[kChains] = {};
};

// The process's table.
WindowTable& window_table();
