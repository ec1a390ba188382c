// A stand-in for the system's libraries: "fake.dll" exports small C++
// procedures that read their argument words as x86 code would, so the
// marshalling can be checked without a 32-bit process.
#pragma once

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "objects/desktop/dll/native_system.h"
#include "objects/desktop/structs/native_memory.h"

// Installs itself through native_system_replace for as long as it lives, hands out addresses of
// its own members as module handles, and finds procedures in a map that the test fills. A call
// goes through the static invoke, which records the stack words, registers and flags before it
// runs the procedure. Those records are function-local statics, shared by all instances and kept
// from one test to the next, so calls() is a running total.
typedef void (*FakeProcedure)(const uint32_t* words, size_t count, NativeRawResult* out);

class FakeNativeSystem : public NativeSystem {
public:
    FakeNativeSystem() { native_system_replace(this); }
    ~FakeNativeSystem() override { native_system_replace(nullptr); }

    // "nameless1.dll" and "nameless2.dll" are two more libraries whose
    // paths cannot be read.
    void* Load(const std::string& name) override
    {
        // Only the addresses matter, as distinct handles. Both spellings of fake.dll give the same
        // one; any other name, "Fake.dll" included, gives null and leaves loads alone.
        void* module = name == "fake.dll" || name == "FAKE.DLL" ? &module_
                       : name == "nameless1.dll"                 ? (void*)&nameless_[0]
                       : name == "nameless2.dll"                 ? (void*)&nameless_[1]
                                                                 : nullptr;
        if (module) ++loads;
        return module;
    }
    void* Find(void*, const std::string& name) override
    {
        // The module is ignored, so every library exports the same map. Using find keeps an
        // unknown name from being inserted as a null entry.
        auto found = procedures.find(name);
        return found == procedures.end() ? nullptr : (void*)found->second;
    }
    std::string PathOf(void* module) override { return module == &module_ ? "C:\\FAKE\\FAKE.DLL" : ""; }
    void Free(void*) override { ++frees; }
    NativeInvoke Invoker() override { return invoke; }

    static void invoke(void* procedure, const NativeCallWords& words, uint32_t flags, NativeRawResult* out)
    {
        *out = NativeRawResult();
        // The words are copied because the caller's buffer may be gone when the test looks at
        // them.
        last_words() = words.stack;
        last_registers().assign(words.registers, words.registers + 2);
        last_flags() = flags;
        ++calls();
        ((FakeProcedure)procedure)(words.stack.data(), words.stack.size(), out);
    }
    static std::vector<uint32_t>& last_registers()
    {
        static std::vector<uint32_t> registers;
        return registers;
    }
    static std::vector<uint32_t>& last_words()
    {
        static std::vector<uint32_t> words;
        return words;
    }
    static uint32_t& last_flags()
    {
        static uint32_t flags;
        return flags;
    }
    static int& calls()
    {
        static int count;
        return count;
    }

    std::map<std::string, FakeProcedure> procedures;
    int loads = 0, frees = 0;

private:
    int module_ = 0;
    int nameless_[2] = {0, 0};
};

template <class T>
T* at(uint32_t address)
{
    return (T*)native_pointer(address);
}
