/*
 * Starts a compilation from an all-zero context and ends it by freeing the arena and diagnostics,
 * so read those first.
 */
#include "engine/compiler/compile_context.h"

#include <cstring>

void compile_context_init(CompileContext* ctx, EngineStream* source, uint32_t flags) {
    memset((void*)ctx, 0, sizeof *ctx);
    char here;
    // A local's address marks the stack depth at the start.
    ctx->stack_base = &here;
    ctx->source = source;
    ctx->source_name = source ? source->name : "string";
    ctx->flags = flags;
    ctx->label_counter = 1;
}

void compile_context_free(CompileContext* ctx) {
    arena_free_all(&ctx->arena);
    text_buffer_free(&ctx->diagnostics);
}
