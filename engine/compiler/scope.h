// Local scopes: one per function, block, `for`/`for`-`in` with `var` and
// catch clause. A scope continues its parent's slot numbering, so sibling
// blocks reuse slots.
#pragma once

#include "engine/compiler/compile_context.h"

enum ScopeEntryKind { SCOPE_ARGUMENT = 1, SCOPE_LOCAL = 2 };

struct ScopeEntry {
    const char* name;
    int kind;
    int slot;
    int line;
    int uses;
    ScopeEntry* next;
};

enum { SCOPE_CHAINS = 257 };

struct Scope {
    int next_slot;
    ScopeEntry* chains[SCOPE_CHAINS];
    Scope* parent;
};

// The root scope of a compilation (next slot 0).
void scope_root_new(CompileContext* ctx);
void scope_push(CompileContext* ctx);
void scope_pop(CompileContext* ctx);
// The current scope's next local slot, then raised by one. Also raises the
// function's count of slots handed out.
int scope_next_slot(CompileContext* ctx);
void scope_declare(CompileContext* ctx, const char* name, int kind, int slot, int line);
// The current scope's own local of that name (parents are not searched);
// null when it has none.
ScopeEntry* scope_own_local(CompileContext* ctx, const char* name);
// Searches the current scope, then each parent; null when not found.
ScopeEntry* scope_lookup(CompileContext* ctx, const char* name);
