// Blowfish, applied the player's way: each 8-byte block is two
// little-endian 32-bit halves, ECB, the last partial block zero-padded.
#pragma once

#include <cstddef>
#include <cstdint>

struct BlowfishKey {
    uint32_t p[18];
    uint32_t s[4][256];
};

void BlowfishSetKey(BlowfishKey* key, const uint8_t* key_bytes, size_t key_length);
void BlowfishEncryptBlock(const BlowfishKey* key, uint32_t* left, uint32_t* right);
void BlowfishDecryptBlock(const BlowfishKey* key, uint32_t* left, uint32_t* right);

// Encrypts the text's bytes (NUL excluded); out needs the length rounded up
// to a multiple of 8. Answers the number of bytes written.
size_t BlowfishEncryptString(const BlowfishKey* key, const char* text, uint8_t* out);
size_t BlowfishEncryptBuffer(const BlowfishKey* key, const uint8_t* data, size_t length, uint8_t* out);
// Decrypts length bytes (rounded up to whole blocks) into out; does nothing
// unless length is between 1 and 0x7FFFFFF8.
void BlowfishDecryptBuffer(const BlowfishKey* key, const uint8_t* data, size_t length, uint8_t* out);
