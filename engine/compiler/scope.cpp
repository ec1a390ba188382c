/*
 * Maps names to argument and local slots through a chain of scopes that starts at ctx->scope. A
 * root or pushed scope must exist before names are declared or looked up. Lookup runs from the
 * innermost scope outwards, so an inner declaration hides an outer one. Scopes and entries live in
 * the compile arena, and popping just moves ctx->scope back to the parent.
 */
#include "engine/compiler/scope.h"

#include <cstring>

static unsigned name_hash(const char* name) {
    unsigned hash = 0;
    for (const unsigned char* p = (const unsigned char*)name; *p; p++) hash = hash * 31 + *p;
    return hash % SCOPE_CHAINS;
}

void scope_root_new(CompileContext* ctx) { ctx->scope = arena_new<Scope>(&ctx->arena); }

void scope_push(CompileContext* ctx) {
    Scope* scope = arena_new<Scope>(&ctx->arena);
    scope->parent = ctx->scope;
    scope->next_slot = ctx->scope ? ctx->scope->next_slot : 0;
    ctx->scope = scope;
}

void scope_pop(CompileContext* ctx) { ctx->scope = ctx->scope->parent; }

int scope_next_slot(CompileContext* ctx) {
    int slot = ctx->scope->next_slot++;
    // Keeps the highest count, not the sum: two sibling blocks with one local each, under a scope
    // holding two, need three slots.
    if (ctx->scope->next_slot > ctx->local_slots_used) ctx->local_slots_used = ctx->scope->next_slot;
    return slot;
}

static ScopeEntry* find_in(Scope* scope, const char* name) {
    for (ScopeEntry* entry = scope->chains[name_hash(name)]; entry; entry = entry->next)
        if (strcmp(entry->name, name) == 0) return entry;
    return nullptr;
}

void scope_declare(CompileContext* ctx, const char* name, int kind, int slot, int line) {
    ScopeEntry* entry = find_in(ctx->scope, name);
    if (entry) {
        // Declaring a name again with the same kind keeps its first slot and line; another kind
        // takes over the entry.
        if (entry->kind != kind) {
            entry->kind = kind;
            entry->slot = slot;
            entry->line = line;
        }
        return;
    }
    entry = arena_new<ScopeEntry>(&ctx->arena);
    entry->name = name;
    entry->kind = kind;
    entry->slot = slot;
    entry->line = line;
    unsigned chain = name_hash(name);
    entry->next = ctx->scope->chains[chain];
    ctx->scope->chains[chain] = entry;
}

ScopeEntry* scope_own_local(CompileContext* ctx, const char* name) {
    ScopeEntry* entry = find_in(ctx->scope, name);
    return entry && entry->kind == SCOPE_LOCAL ? entry : nullptr;
}

ScopeEntry* scope_lookup(CompileContext* ctx, const char* name) {
    for (Scope* scope = ctx->scope; scope; scope = scope->parent) {
        ScopeEntry* entry = find_in(scope, name);
        if (entry) {
            entry->uses++;
            return entry;
        }
    }
    return nullptr;
}
