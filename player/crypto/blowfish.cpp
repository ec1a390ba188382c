#include "blowfish.h"

#include <cstring>

#include "../byte_stream.h"

namespace {
#include "blowfish_tables.inc"

inline uint32_t F(const BlowfishKey* key, uint32_t x)
{
    return ((key->s[0][x >> 24] + key->s[1][(x >> 16) & 0xFF]) ^ key->s[2][(x >> 8) & 0xFF]) + key->s[3][x & 0xFF];
}

// One block in place; length counts the input bytes of this block (1..8),
// the rest being zero padding.
template <bool Encrypt>
void ProcessBlock(const BlowfishKey* key, const uint8_t* in, size_t length, uint8_t* out)
{
    uint8_t block[8] = {};
    std::memcpy(block, in, length < 8 ? length : 8);
    uint32_t left = LoadU32(block), right = LoadU32(block + 4);
    if (Encrypt) BlowfishEncryptBlock(key, &left, &right);
    else BlowfishDecryptBlock(key, &left, &right);
    StoreU32(out, left);
    StoreU32(out + 4, right);
}

}  // namespace

void BlowfishEncryptBlock(const BlowfishKey* key, uint32_t* left, uint32_t* right)
{
    uint32_t l = *left, r = *right;
    for (int i = 0; i < 16; ++i) {
        l ^= key->p[i];
        r ^= F(key, l);
        uint32_t t = l; l = r; r = t;
    }
    uint32_t t = l; l = r; r = t;
    r ^= key->p[16];
    l ^= key->p[17];
    *left = l;
    *right = r;
}

void BlowfishDecryptBlock(const BlowfishKey* key, uint32_t* left, uint32_t* right)
{
    uint32_t l = *left, r = *right;
    for (int i = 17; i > 1; --i) {
        l ^= key->p[i];
        r ^= F(key, l);
        uint32_t t = l; l = r; r = t;
    }
    uint32_t t = l; l = r; r = t;
    r ^= key->p[1];
    l ^= key->p[0];
    *left = l;
    *right = r;
}

void BlowfishSetKey(BlowfishKey* key, const uint8_t* key_bytes, size_t key_length)
{
    std::memcpy(key->p, kInitialP, sizeof key->p);
    std::memcpy(key->s, kInitialS, sizeof key->s);
    if (key_length > 0) {
        size_t j = 0;
        for (int i = 0; i < 18; ++i) {
            uint32_t word = 0;
            for (int k = 0; k < 4; ++k) {
                word = word << 8 | key_bytes[j];
                j = (j + 1) % key_length;
            }
            key->p[i] ^= word;
        }
    }
    uint32_t l = 0, r = 0;
    for (int i = 0; i < 18; i += 2) {
        BlowfishEncryptBlock(key, &l, &r);
        key->p[i] = l;
        key->p[i + 1] = r;
    }
    for (auto& box : key->s)
        for (int i = 0; i < 256; i += 2) {
            BlowfishEncryptBlock(key, &l, &r);
            box[i] = l;
            box[i + 1] = r;
        }
}

size_t BlowfishEncryptBuffer(const BlowfishKey* key, const uint8_t* data, size_t length, uint8_t* out)
{
    size_t done = 0;
    for (; done < length; done += 8) ProcessBlock<true>(key, data + done, length - done, out + done);
    return done;
}

size_t BlowfishEncryptString(const BlowfishKey* key, const char* text, uint8_t* out)
{
    return BlowfishEncryptBuffer(key, reinterpret_cast<const uint8_t*>(text), std::strlen(text), out);
}

void BlowfishDecryptBuffer(const BlowfishKey* key, const uint8_t* data, size_t length, uint8_t* out)
{
    if (length < 1 || length > 0x7FFFFFF8u) return;
    for (size_t done = 0; done < length; done += 8) ProcessBlock<false>(key, data + done, length - done, out + done);
}
