// Away from Windows there are no 32-bit libraries to call: nothing loads.
#include "objects/desktop/dll/native_system.h"

namespace {

void no_call(void*, const NativeCallWords&, uint32_t, NativeRawResult* out) { *out = NativeRawResult(); }

class NoNativeSystem : public NativeSystem {
public:
    void* Load(const std::string&) override { return nullptr; }
    void* Find(void*, const std::string&) override { return nullptr; }
    std::string PathOf(void*) override { return std::string(); }
    void Free(void*) override {}
    NativeInvoke Invoker() override { return no_call; }
};

}  // namespace

NativeSystem& native_system_default()
{
    static NoNativeSystem system;
    return system;
}
