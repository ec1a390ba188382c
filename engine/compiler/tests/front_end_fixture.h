// Helpers for the compiler's tests: lex or parse a text and show the result
// in a compact, readable form.
#pragma once

#include <string>
#include <vector>

#include "engine/compiler/compile_context.h"

struct FrontEnd {
    std::string source;
    EngineStream* stream;
    CompileContext ctx;
    bool failed = false;

    explicit FrontEnd(const std::string& text, uint32_t flags = 0);
    ~FrontEnd();
    FrontEnd(const FrontEnd&) = delete;
    FrontEnd& operator=(const FrontEnd&) = delete;

    std::string diagnostics() const;
    // Every token up to the end, as text ("name:a 190 name:b").
    std::string tokens();
    // Parses the program; functions and top-level statements as text.
    std::string parse();
};

std::string dump_node(const SyntaxNode* node);
std::string dump_list(const SyntaxNode* first);
std::string literal_ascii(const LiteralText* text);
