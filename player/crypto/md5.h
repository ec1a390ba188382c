// MD5 (RFC 1321).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct Md5Context {
    uint32_t state[4];
    uint32_t count[2];  // bit count, low word first
    uint8_t buffer[64];
};

void Md5Init(Md5Context* ctx);
void Md5Update(Md5Context* ctx, const void* data, size_t length);
void Md5Final(uint8_t digest[16], Md5Context* ctx);

void Md5Buffer(uint8_t digest[16], const void* data, size_t length);
// Digests everything left in the stream. Leaves digest unwritten and answers
// false when the stream reports a read error.
bool Md5Stream(uint8_t digest[16], std::FILE* stream);
