// Compiles a text to the final instruction list and shows it as text, one
// instruction a line ("push_1", "store_local 0", "jump L3", "L3:",
// "function f").
#pragma once

#include <string>

#include "engine/compiler/compile_context.h"

struct CodeListing {
    std::string code; // the instructions
    std::string diagnostics;
    std::string stack_fault; // empty when the stack check passed
    bool failed = false;
};

CodeListing compile_listing(const std::string& source, uint32_t passes = COMPILE_ALL_PASSES, uint32_t flags = 0);
