/*
 * Keeps a window's event handlers together with the script value they see as `this`, and finds the
 * record again by handle. Storing a handler or a value decides afresh whether that value is
 * rooted, so the two may come in either order. Table entries and records are freed separately; an
 * entry has to go before its record, because its chain is worked out from the record's handle.
 */
#include "objects/desktop/window/window_record.h"

#include <new>

#include "engine/vm/class.h"
#include "engine/vm/error.h"

WindowRecord* window_record_new(ScriptVM* vm, uintptr_t window)
{
    WindowRecord* record = new (std::nothrow) WindowRecord;
    if (!record) vm_raise_out_of_memory(vm);
    record->vm = vm;
    record->window = window;
    return record;
}

static void let_value_go(WindowRecord* record)
{
    if (record->self_root && record->vm) vm_root_remove(record->vm, record->self_root);
    record->self_root = nullptr;
}

// The Window value is held exactly while a handler is set.
static void hold_value_while_handled(WindowRecord* record)
{
    // With the interpreter gone or a value that is no host object there is nothing to root, even
    // if handlers remain.
    bool wanted = record->vm && record->self.tag == TagHostObject && window_record_has_handlers(record);
    if (!wanted) {
        let_value_go(record);
    } else if (record->self_root) {
        // The existing root is reused, so replacing the value neither adds a second root nor keeps
        // the old value alive.
        record->self_root->value = record->self;
    } else {
        record->self_root = vm_root_add(record->vm, record->self);
    }
}

void window_record_clear(WindowRecord* record)
{
    for (HandlerCell& cell : record->handlers) cell.Clear();
    let_value_go(record);
    record->self = value_null();
}

void window_record_free(WindowRecord* record)
{
    if (!record) return;
    window_record_clear(record);
    delete record;
}

ScriptValue window_record_handler(const WindowRecord* record, int index) { return record->handlers[index].Get(); }

bool window_record_has_handlers(const WindowRecord* record)
{
    for (const HandlerCell& cell : record->handlers)
        if (cell.IsSet()) return true;
    return false;
}

void window_record_set_handler(WindowRecord* record, int index, const ScriptValue& value)
{
    // A record whose interpreter is gone drops the write, since the cell needs one to hold the
    // function.
    if (!record->vm) return;
    record->handlers[index].Set(record->vm, value);
    hold_value_while_handled(record);
}

ScriptValue window_record_value(const WindowRecord* record) { return record->self; }

void window_record_set_value(WindowRecord* record, const ScriptValue& value)
{
    record->self = value;
    hold_value_while_handled(record);
}

void window_record_forget_value(WindowRecord* record, const void* holder)
{
    // Compared by instance data, so the end of an older Window value leaves a newer one in place.
    if (record->self.tag != TagHostObject || record->self.u.h->instance != holder) return;
    let_value_go(record);
    record->self = value_null();
}

WindowTableEntry* WindowTable::Find(uintptr_t window) const
{
    // The destroyed test lets a reused handle get a fresh record while the old one is still in the
    // chain.
    for (WindowTableEntry* e = chains_[ChainOf(window)]; e; e = e->next)
        if (e->record->window == window && !e->record->destroyed) return e;
    return nullptr;
}

WindowTableEntry* WindowTable::FindRecord(const WindowRecord* record) const
{
    for (WindowTableEntry* e = chains_[ChainOf(record->window)]; e; e = e->next)
        if (e->record == record) return e;
    return nullptr;
}

WindowTableEntry* WindowTable::Insert(WindowRecord* record)
{
    // No search for an existing entry is made here; Find comes first where a handle must not be
    // entered twice.
    WindowTableEntry* entry = new WindowTableEntry{record, 1, nullptr};
    size_t chain = ChainOf(record->window);
    entry->next = chains_[chain];
    chains_[chain] = entry;
    return entry;
}

void WindowTable::Remove(WindowTableEntry* entry)
{
    // Walking the links rather than the entries lets the head and a middle entry be unlinked the
    // same way.
    for (WindowTableEntry** link = &chains_[ChainOf(entry->record->window)]; *link; link = &(*link)->next) {
        if (*link == entry) {
            *link = entry->next;
            delete entry;
            return;
        }
    }
}

WindowTable& window_table()
{
    static WindowTable table;
    return table;
}
