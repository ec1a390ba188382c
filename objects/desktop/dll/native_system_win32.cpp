// The system's native calls: Win32 libraries and a small x86 thunk that
// places the argument words on the machine stack.
#include <windows.h>

#include <cstddef>

#include "objects/desktop/dll/native_system.h"

extern "C" void native_invoke_x86(void* procedure, const uint32_t* words, uint32_t count, uint32_t take_x87,
                                  NativeRawResult* out, const uint32_t* registers);

static_assert(offsetof(NativeRawResult, edx_eax) == 0 && offsetof(NativeRawResult, st0) == 8,
              "the thunk stores at these offsets");

// The words are copied below a 16-byte aligned stack pointer, words[0] at
// the lowest address; ECX and EDX get registers[0] and [1]. The stack
// pointer is restored from the frame afterwards, so cdecl (caller removes),
// stdcall and fastcall (callee removes) and a callee that removes the wrong
// amount all come back alike.
//
// The words may take up to 64 KB: every page between the old and the new
// stack pointer is touched from the top down before the stack pointer moves
// (as __chkstk does), so the system's guard page grows the stack one page
// at a time and the copy, which writes upward from the lowest address, never
// lands beyond it.
asm(R"(
    .text
    .globl _native_invoke_x86
    .def _native_invoke_x86; .scl 2; .type 32; .endef
_native_invoke_x86:
    pushl %ebp
    movl %esp, %ebp
    pushl %esi
    pushl %edi
    pushl %ebx
    movl 16(%ebp), %ecx
    leal 0(,%ecx,4), %eax
    movl %esp, %edx
    subl %eax, %edx
    andl $-16, %edx
    movl %esp, %eax
2:
    subl $4096, %eax
    cmpl %edx, %eax
    jb 3f
    testl %eax, (%eax)
    jmp 2b
3:
    testl %eax, (%edx)
    movl %edx, %esp
    movl %esp, %edi
    movl 12(%ebp), %esi
    cld
    rep movsl
    movl 28(%ebp), %eax
    movl 0(%eax), %ecx
    movl 4(%eax), %edx
    call *8(%ebp)
    movl 24(%ebp), %ecx
    movl %eax, 0(%ecx)
    movl %edx, 4(%ecx)
    cmpl $0, 20(%ebp)
    je 1f
    fstpl 8(%ecx)
1:
    leal -12(%ebp), %esp
    popl %ebx
    popl %edi
    popl %esi
    popl %ebp
    ret
)");

namespace {

void invoke(void* procedure, const NativeCallWords& words, uint32_t flags, NativeRawResult* out)
{
    *out = NativeRawResult();
    uint32_t take_x87 = (flags & (kNativeFloatResult | kNativeDoubleResult)) != 0;
    native_invoke_x86(procedure, words.stack.data(), (uint32_t)words.stack.size(), take_x87, out, words.registers);
}

class Win32NativeSystem : public NativeSystem {
public:
    void* Load(const std::string& name) override { return (void*)LoadLibraryA(name.c_str()); }
    void* Find(void* module, const std::string& name) override
    {
        return (void*)GetProcAddress((HMODULE)module, name.c_str());
    }
    std::string PathOf(void* module) override
    {
        char path[MAX_PATH + 1] = {};
        DWORD n = GetModuleFileNameA((HMODULE)module, path, MAX_PATH);
        if (n == 0 || n >= MAX_PATH) return std::string();
        char short_path[MAX_PATH + 1] = {};
        DWORD m = GetShortPathNameA(path, short_path, MAX_PATH);
        return m > 0 && m < MAX_PATH ? std::string(short_path, m) : std::string(path, n);
    }
    void Free(void* module) override { ::FreeLibrary((HMODULE)module); }
    NativeInvoke Invoker() override { return invoke; }
};

}  // namespace

NativeSystem& native_system_default()
{
    static Win32NativeSystem system;
    return system;
}
