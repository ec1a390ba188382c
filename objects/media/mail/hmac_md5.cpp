/*
 * Computes a keyed MD5 digest: the key becomes a 64-byte block, an inner hash covers that block
 * and the text, and an outer hash covers the block and the inner digest.
 */
#include "objects/media/mail/hmac_md5.h"

#include <cstdint>
#include <cstring>

#include "crypto/md5.h"

std::string HmacMd5Hex(const std::string& key, const std::string& text)
{
    // The zero fill pads the key: a 10-byte key leaves 54 zeros, while a 100-byte key is hashed to
    // 16 bytes and leaves 48.
    uint8_t block[64] = {};
    if (key.size() > sizeof block)
        Md5Buffer(block, key.data(), key.size());
    else
        std::memcpy(block, key.data(), key.size());

    uint8_t pad[64];
    uint8_t inner[16];
    Md5Context ctx;
    for (size_t i = 0; i < sizeof pad; ++i) pad[i] = block[i] ^ 0x36;
    Md5Init(&ctx);
    Md5Update(&ctx, pad, sizeof pad);
    Md5Update(&ctx, text.data(), text.size());
    Md5Final(inner, &ctx);

    uint8_t outer[16];
    // Rebuilt from block, which must stay unchanged until here, because pad still holds the inner
    // variant.
    for (size_t i = 0; i < sizeof pad; ++i) pad[i] = block[i] ^ 0x5C;
    Md5Init(&ctx);
    Md5Update(&ctx, pad, sizeof pad);
    Md5Update(&ctx, inner, sizeof inner);
    Md5Final(outer, &ctx);

    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (uint8_t byte : outer) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
    }
    return hex;
}
