#include "key_derivation.h"

#include <cstring>

#include "des.h"
#include "md5.h"
#include "signature_key.h"

const uint8_t kSignatureKey[24] = {QV_SIGNATURE_KEY_BYTES};

static uint8_t ReverseBits(uint8_t b)
{
    uint8_t r = 0;
    for (int i = 0; i < 8; ++i) r = static_cast<uint8_t>(r << 1 | ((b >> i) & 1));
    return r;
}

void DerivePasswordFingerprint(const char* password, uint8_t out[8])
{
    std::memset(out, 0, 8);
    size_t length = std::strlen(password);
    for (size_t i = 0; i < length; ++i) {
        uint8_t c = static_cast<uint8_t>(password[i]);
        if (i % 16 < 8) out[i % 8] ^= static_cast<uint8_t>(c << 1);
        else out[7 - i % 8] ^= ReverseBits(c);
    }
}

void DeriveTripleDesKey(const char* password, uint8_t out[24])
{
    Md5Buffer(out, password, std::strlen(password));
    DerivePasswordFingerprint(password, out + 16);
}

void ComputeDataSignature(const void* data, size_t length, uint8_t out[16])
{
    uint8_t digest[16];
    Md5Buffer(digest, data, length);
    TripleDesKey key;
    TripleDesSetKey(&key, kSignatureKey);
    TripleDesCryptBlock(&key, digest, out, true);
    TripleDesCryptBlock(&key, digest + 8, out + 8, true);
}

void DeriveBlowfishKey(const char* password, uint8_t out[56])
{
    uint8_t fingerprint[8];
    DerivePasswordFingerprint(password, fingerprint);
    size_t length = std::strlen(password);
    Md5Buffer(out, fingerprint, 8);
    Md5Buffer(out + 16, password, length);
    ComputeDataSignature(password, length, out + 32);
    std::memcpy(out + 48, fingerprint, 8);
}
