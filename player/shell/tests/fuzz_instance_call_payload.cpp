// The payload of a call from another player under the fuzzer: any bytes, as
// any program can send them; what reads back must build the same payload.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "instance_calls.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    InstanceCall call;
    if (!ParseCallPayload(data, size, &call)) return 0;
    std::vector<char> payload = BuildCallPayload(call);
    InstanceCall again;
    if (!ParseCallPayload(payload.data(), payload.size(), &again) || again.mailbox != call.mailbox ||
        again.function != call.function || again.arguments != call.arguments)
        std::abort();
    return 0;
}
