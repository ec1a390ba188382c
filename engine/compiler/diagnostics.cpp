// Compiler diagnostics: warnings and errors collected as text lines.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "engine/compiler/compile_context.h"

// A compile never uses more native stack than this for its recursion.
static const ptrdiff_t COMPILE_STACK_LIMIT = 384 * 1024;
// Distances beyond this are not one stack (frames placed elsewhere, as some
// sanitizer modes do); they are not measured.
static const ptrdiff_t ONE_STACK = 64 * 1024 * 1024;

static void write_diagnostic(CompileContext* ctx, const char* kind, int line, const char* format, va_list args) {
    char message[256];
    vsnprintf(message, sizeof message, format, args);
    char prefix[48];
    snprintf(prefix, sizeof prefix, "%s: line %d: ", kind, line);
    text_buffer_append_str(&ctx->diagnostics, prefix);
    text_buffer_append_str(&ctx->diagnostics, message);
    text_buffer_append_str(&ctx->diagnostics, "\r\n");
}

void compile_warning(CompileContext* ctx, int line, const char* format, ...) {
    va_list args;
    va_start(args, format);
    write_diagnostic(ctx, "warning", line, format, args);
    va_end(args);
}

void compile_error(CompileContext* ctx, int line, const char* format, ...) {
    va_list args;
    va_start(args, format);
    write_diagnostic(ctx, "error", line, format, args);
    va_end(args);
    throw CompileErrorRaised{};
}

void syntax_error_at(CompileContext* ctx, int line, const char* text) {
    compile_error(ctx, line, "syntax error: %s", text);
}

void syntax_error(CompileContext* ctx, const char* text) { syntax_error_at(ctx, ctx->line, text); }

void compile_check_stack(CompileContext* ctx) {
    char here;
    ptrdiff_t used = ctx->stack_base - &here;
    if (used < 0) used = -used;
    if (used > COMPILE_STACK_LIMIT && used < ONE_STACK) compile_error(ctx, ctx->line, "syntax error: %s", "program nested too deeply");
}
