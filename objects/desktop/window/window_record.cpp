#include "objects/desktop/window/window_record.h"

#include <cstdlib>
#include <new>

WindowRecord* window_record_new(ScriptVM* vm, uintptr_t window)
{
    WindowRecord* record = static_cast<WindowRecord*>(vm_calloc(vm, 1, sizeof(WindowRecord)));
    record->vm = vm;
    record->window = window;
    record->hover_enabled = 1;
    return record;
}

void window_record_clear(WindowRecord* record)
{
    if (record->vm) {
        for (RootNode* node : record->handlers) vm_root_remove(record->vm, node);
        vm_root_remove(record->vm, record->window_value);
    }
    for (RootNode*& node : record->handlers) node = nullptr;
    record->window_value = nullptr;
}

void window_record_free(WindowRecord* record)
{
    if (!record) return;
    window_record_clear(record);
    vm_free(record);
}

static void store(WindowRecord* record, RootNode** node, const ScriptValue& value)
{
    if (*node) (*node)->value = value;
    else if (value.tag != TagUndefined && record->vm) *node = vm_root_add(record->vm, value);
}

ScriptValue window_record_handler(const WindowRecord* record, int index)
{
    const RootNode* node = record->handlers[index];
    return node ? node->value : value_undefined();
}

void window_record_set_handler(WindowRecord* record, int index, const ScriptValue& value)
{
    store(record, &record->handlers[index], value);
}

ScriptValue window_record_value(const WindowRecord* record)
{
    return record->window_value ? record->window_value->value : value_null();
}

void window_record_set_value(WindowRecord* record, const ScriptValue& value)
{
    store(record, &record->window_value, value);
}

WindowTableEntry* WindowTable::Find(uintptr_t window) const
{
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
    WindowTableEntry* entry = new WindowTableEntry{record, 1, nullptr};
    size_t chain = ChainOf(record->window);
    entry->next = chains_[chain];
    chains_[chain] = entry;
    return entry;
}

void WindowTable::Remove(WindowTableEntry* entry)
{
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
