// The decoder: image byte code of one function to word code.
//
// Word code is one 32-bit word per opcode and one per operand; identifier
// operands become atoms, constant operands absolute pool indexes, local and
// argument slots byte offsets from the frame pointer, jump operands word
// offsets relative to the word after the operand, and common runs of
// instructions are fused (fuse.h). Images are
// untrusted: the decoder proves, before anything runs, that every jump lands
// on an instruction, every constant index names a constant of the right
// kind, no instruction takes more cells than the function has pushed, local
// slots lie within the pushed cells and argument slots are not negative. It
// records the deepest stack the function can reach and the argument slots it
// addresses, which the interpreter checks when it builds a frame.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/vm/function.h"

// Raises "Unimplemented Zelph Script bytecode" for code it cannot prove safe
// and for unknown debug records.
FunctionCode* vm_decode_code(ScriptVM* vm, const uint8_t* code, size_t length, uint32_t constant_base,
                             const uint8_t* debug, size_t debug_length, size_t code_start);

enum { kDecodeMaxDepth = 60000 };

// Fusion is on unless a differential test switches it off (process-wide).
void vm_decode_set_fusion(bool on);
