/*
 * Drives one compilation from source stream to image: parse, generate, optimise, lay out and
 * write, all on one shared context. Failures at any stage arrive as exceptions in compile_script,
 * which turns them into a null image and then runs the same exit steps as success: hand over
 * diagnostics, free the context, close the source. The text and file entry points only open the
 * stream and pass it on.
 */
#include "engine/compiler/compiler.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include "engine/compiler/assembler.h"
#include "engine/compiler/codegen.h"
#include "engine/compiler/parser.h"
#include "engine/compiler/scope.h"

// A listing or image file that cannot be created or written in full ends
// the compilation with an error, as a fault in the source does.
static void write_listing(CompileContext* ctx, const char* listing_file) {
    // The listing carries source lines only if the flag asks for them and the stream could be
    // rewound, since parsing has already consumed it.
    bool with_source = (ctx->flags & COMPILE_REWIND_FOR_LISTING) && engine_stream_rewind(ctx->source);
    EngineStream* listing = engine_stream_open(listing_file, STREAM_WRITE_FILE);
    bool written = listing && assembler_write_listing(ctx, listing, with_source);
    // Closing comes before the verdict because a failed close also counts as a failed write.
    if (engine_stream_close(listing) != 0) written = false;
    if (!written) compile_error(ctx, ctx->line, "can't write the listing file %s", listing_file);
}

static uint32_t clock_seed() { return (uint32_t)time(nullptr); }

static EngineStream* translate(CompilerHost* host, CompileContext* ctx, const char* listing_file) {
    parse_program(ctx);
    gen_module(ctx);
    // The OR turns on all pass bits whatever the caller passed: flags 0x4 give 0x1E4. Only the
    // host's switch yields 0.
    uint32_t passes = host->skip_optional_passes ? 0 : (ctx->flags | COMPILE_ALL_PASSES);
    assembler_optimise(ctx, passes);
#ifndef NDEBUG
    char fault[256];
    if (!assembler_check_stack(ctx, fault, sizeof fault))
        compile_error(ctx, ctx->line, "internal compiler error: %s", fault);
#endif
    // Written after the optimiser, so the listing shows the optimised instructions, and before
    // layout.
    if (listing_file) write_listing(ctx, listing_file);
    assembler_layout(ctx);
    return assembler_write_image(ctx, host->image_seed ? *host->image_seed : clock_seed());
}

// The diagnostics replace the message buffer when they fit, else they are
// kept in a copy of their own and the buffer is left as it was.
static void hand_over_diagnostics(CompilerHost* host, const TextBuffer& diagnostics) {
    const char* text = diagnostics.data ? diagnostics.data : "";
    size_t length = diagnostics.length;
    // The + 1 counts the NUL: 1022 characters fit in a 1024-byte buffer, 1023 do not.
    if (length + 1 <= 1023 && length + 1 <= host->message_capacity) {
        memcpy(host->message, text, length + 1);
        return;
    }
    if (!host->long_diagnostics) return;
    *host->long_diagnostics = (char*)malloc(length + 1);
    // If malloc failed, the caller's pointer is left null and the text is lost.
    if (*host->long_diagnostics) memcpy(*host->long_diagnostics, text, length + 1);
}

// The image stays the caller's; it is closed here only when the file fails.
static void write_output(CompileContext* ctx, EngineStream** image, const char* output_file) {
    EngineStream* out = engine_stream_open(output_file, STREAM_WRITE_FILE);
    bool written = out && engine_stream_write(out, engine_stream_bytes(*image), engine_stream_length(*image));
    if (engine_stream_close(out) != 0) written = false;
    if (written) return;
    // compile_error throws, and the handler in compile_script only nulls its pointer, so the image
    // has to be closed before the raise.
    engine_stream_close(*image);
    *image = nullptr;
    compile_error(ctx, ctx->line, "can't write the compiled file %s", output_file);
}

EngineStream* compile_script(CompilerHost* host, EngineStream* source, uint32_t flags, const char* listing_file,
                             const char* output_file) {
    // Clearing the previous compile's copy first means a non-null pointer afterwards belongs to
    // this compile.
    if (host->long_diagnostics) {
        free(*host->long_diagnostics);
        *host->long_diagnostics = nullptr;
    }
    CompileContext ctx;
    compile_context_init(&ctx, source, flags);
    EngineStream* image = nullptr;
    try {
        parser_init(&ctx);
        scope_root_new(&ctx);
        image = translate(host, &ctx, listing_file);
        if (output_file) write_output(&ctx, &image, output_file);
    } catch (CompileErrorRaised&) {
        image = nullptr;
    } catch (std::bad_alloc&) {
        image = nullptr;
        host->out_of_memory = true;
    }
    // The diagnostics live in the context, so they are copied out before it is freed. This also
    // runs after an error, which is how its message reaches the caller.
    hand_over_diagnostics(host, ctx.diagnostics);
    compile_context_free(&ctx);
    engine_stream_close(source);
    return image;
}

EngineStream* compile_source_text(CompilerHost* host, const char* text, uint32_t flags, const char* listing_file,
                                  const char* output_file) {
    EngineStream* source = engine_stream_open(text, STREAM_READ_TEXT);
    if (!source) return nullptr;
    return compile_script(host, source, flags, listing_file, output_file);
}

EngineStream* compile_source_file(CompilerHost* host, const char* file_name, uint32_t flags, const char* listing_file,
                                  const char* output_file) {
    EngineStream* source = engine_stream_open(file_name, STREAM_READ_FILE, host->message, host->message_capacity);
    if (!source) return nullptr;
    return compile_script(host, source, flags, listing_file, output_file);
}
