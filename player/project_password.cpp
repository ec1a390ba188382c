/*
 * Turns a password into its enciphered block and back, with one key setup shared by both
 * directions, and reads the running project's password from the movie list.
 */
#include "project_password.h"

#include <cstring>

#include "crypto/blowfish.h"
#include "crypto/key_derivation.h"

static constexpr size_t kEncipheredSize = 256;

static void BlockKey(BlowfishKey* key)
{
    BlowfishSetKey(key, kSignatureKey, sizeof kSignatureKey);
}

void EncodeProjectPassword(const char* password, uint8_t block[kProjectPasswordSize])
{
    // Clearing the whole block also sets its last four bytes, which the 256-byte encryption does
    // not reach.
    std::memset(block, 0, kProjectPasswordSize);
    size_t length = std::strlen(password);
    if (length == 0) return;
    if (length > kProjectPasswordMaxLength) length = kProjectPasswordMaxLength;
    uint8_t plain[kEncipheredSize] = {};
    // At most 255 bytes are copied, so the zeroed buffer keeps a terminator.
    std::memcpy(plain, password, length);
    BlowfishKey key;
    BlockKey(&key);
    BlowfishEncryptBuffer(&key, plain, kEncipheredSize, block);
}

std::string DecodeProjectPassword(const uint8_t block[kProjectPasswordSize])
{
    bool empty = true;
    // Zeros here mark a missing password and are not ciphertext, so they must be caught before
    // decryption.
    for (size_t i = 0; i < kProjectPasswordSize && empty; ++i) empty = block[i] == 0;
    if (empty) return std::string();
    BlowfishKey key;
    BlockKey(&key);
    uint8_t plain[kEncipheredSize + 1] = {};
    BlowfishDecryptBuffer(&key, block, kEncipheredSize, plain);
    return std::string(reinterpret_cast<const char*>(plain));  // a foreign block ends at the last byte at worst
}

std::string ProjectPassword()
{
    return DecodeProjectPassword(ProjectMovieList().projectPassword);
}
