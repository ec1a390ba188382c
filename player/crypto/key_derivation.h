// How the player turns passwords into keys, and its data signature.
//
// The data signature is triple DES over an MD5 digest under a key that is a
// build setting (QV_SIGNATURE_KEY) shared by the player and the project
// writer. Anybody holding a player binary can read that key, so the
// signature detects damaged or foreign records; it does not stop forgery.
// The key also feeds DeriveBlowfishKey, so files encrypted by one build can
// only be read by builds with the same key: never change its default.
#pragma once

#include <cstddef>
#include <cstdint>

extern const uint8_t kSignatureKey[24];

void DerivePasswordFingerprint(const char* password, uint8_t out[8]);
void DeriveTripleDesKey(const char* password, uint8_t out[24]);
void DeriveBlowfishKey(const char* password, uint8_t out[56]);
void ComputeDataSignature(const void* data, size_t length, uint8_t out[16]);
