// Fuzzes the URI decoders (and the encoders on what they decode): the input
// bytes are taken as UTF-16 units, low byte first.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/corelib/uri_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::u16string text;
    for (size_t i = 0; i + 1 < size; i += 2) text.push_back((char16_t)(data[i] | data[i + 1] << 8));
    // Also read the bytes one unit each, so '%' escapes come easily.
    std::u16string narrow(data, data + size);
    for (const std::u16string* input : {&text, &narrow}) {
        for (UriKind kind : {URI_WHOLE, URI_COMPONENT}) {
            std::u16string decoded, encoded, again;
            if (uri_decode(input->data(), input->size(), kind, &decoded) != URI_OK) continue;
            if (uri_encode(decoded.data(), decoded.size(), URI_COMPONENT, &encoded) != URI_OK) continue;
            // What the component encoder writes, the component decoder restores.
            if (uri_decode(encoded.data(), encoded.size(), URI_COMPONENT, &again) != URI_OK || again != decoded)
                std::abort();
        }
    }
    return 0;
}
