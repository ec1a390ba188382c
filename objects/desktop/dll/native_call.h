// Calling a native function from script values: the argument words by the
// declared types, buffers for pointers, the machine result back into a
// script value and out-parameters back into the objects that carried them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/vm/value.h"
#include "objects/desktop/dll/native_types.h"

struct NativeLibraryEntry;

// What the machine leaves behind: EDX:EAX, and the top of the x87 stack for
// float and double results.
struct NativeRawResult {
    uint64_t edx_eax = 0;
    double st0 = 0;
};

// The machine words of one call: those for the stack (stack[0] at the
// lowest address) and those for ECX and EDX (fastcall's first two 32-bit
// arguments; zero otherwise).
struct NativeCallWords {
    std::vector<uint32_t> stack;
    uint32_t registers[2] = {0, 0};
};

// Places the words on the stack and in the registers, calls the procedure
// and takes its result; the flags say whether an x87 result is to be taken.
typedef void (*NativeInvoke)(void* procedure, const NativeCallWords& words, uint32_t flags, NativeRawResult* out);

// The instance data of a registered function.
struct NativeFunction {
    void* procedure = nullptr;
    uint32_t bucket = 0;
    NativeLibraryEntry* library = nullptr;
    uint32_t flags = 0;
    NativeType return_type;
    int32_t param_count = 0;
    uint32_t argument_bytes = 0;
    std::vector<NativeType> params;
};

// Calls the function with the script arguments (ProcArgs) and sets result:
// undefined when there are fewer arguments than parameters or an argument
// cannot be converted (then nothing is called).
void native_call(ScriptVM* vm, const NativeFunction& function, ScriptValue* args, NativeInvoke invoke,
                 ScriptValue* result);
