// DES and DES-EDE3 (FIPS 46-3). Bytes are taken in the standard order: byte
// 0 of a block or key is its most significant byte.
#pragma once

#include <cstdint>

struct DesKeySchedule {
    uint64_t subkeys[16];  // 48-bit round keys
};

void DesSetKey(DesKeySchedule* schedule, const uint8_t key[8]);
void DesBlock(const DesKeySchedule* schedule, const uint8_t in[8], uint8_t out[8], bool encrypt);

// DES-EDE3 key state: the schedules of k1, k2 and k3, keys given odd parity.
struct TripleDesKey {
    DesKeySchedule schedules[3];
};
void TripleDesSetKey(TripleDesKey* state, const uint8_t key[24]);
void TripleDesCryptBlock(const TripleDesKey* state, const uint8_t in[8], uint8_t out[8], bool encrypt);

// One block of triple DES with the 24-byte key k1 k2 k3; every key byte is
// given odd parity first, so the parity bits never matter.
void TripleDesBlock(const uint8_t key[24], const uint8_t in[8], uint8_t out[8], bool encrypt);
