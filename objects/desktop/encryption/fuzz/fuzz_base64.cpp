// Any text through the Base64 decoder: it stays inside its buffer, and what
// it decodes encodes and decodes back to the same bytes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "objects/desktop/encryption/base64.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);  // decoding stops at a NUL inside
    std::vector<uint8_t> bytes(size + 1);
    size_t count = Base64Decode(text.c_str(), bytes.data());
    if (count > size || bytes[count] != 0) std::abort();

    std::vector<char> encoded(Base64EncodedSize(count));
    size_t length = Base64Encode(encoded.data(), bytes.data(), count);
    if (length + 1 != encoded.size()) std::abort();
    std::vector<uint8_t> again(length + 1);
    if (Base64Decode(encoded.data(), again.data()) != count ||
        !std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count), again.begin()))
        std::abort();
    return 0;
}
