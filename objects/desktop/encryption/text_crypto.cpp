/*
 * Turns text into Base64 ciphertext and back with Blowfish or triple DES, and makes hexadecimal
 * MD5 digests. Encoding runs through PaddedText, the cipher in place and ToBase64; decoding runs
 * through FromBase64, the cipher and UpToNul. Zero padding is what ties the two together: the
 * text's length is not stored, so the first NUL marks its end. Keys are derived from the password
 * again on each call.
 */
#include "objects/desktop/encryption/text_crypto.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "crypto/blowfish.h"
#include "crypto/des.h"
#include "crypto/key_derivation.h"
#include "crypto/md5.h"
#include "file_system.h"
#include "objects/desktop/encryption/base64.h"

static std::string ToBase64(const std::vector<uint8_t>& bytes)
{
    // The size includes the encoder's NUL, which the resize cuts off: three bytes need 5
    // characters here and leave 4.
    std::string text(Base64EncodedSize(bytes.size()), '\0');
    text.resize(Base64Encode(&text[0], bytes.data(), bytes.size()));
    return text;
}

// The decoded bytes, zero-padded to whole blocks.
static std::vector<uint8_t> FromBase64(const std::string& text)
{
    std::vector<uint8_t> bytes(text.size() + 1);
    size_t count = Base64Decode(text.c_str(), bytes.data());
    // This may shrink or grow the buffer: "Zg" has a buffer of 3 bytes, decodes to 1 and needs 8.
    // The fill then clears everything behind the decoded bytes.
    bytes.resize((count + 7) / 8 * 8);
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(count), bytes.end(), 0);
    return bytes;
}

// The text's bytes up to its NUL, zero-padded to whole blocks.
static std::vector<uint8_t> PaddedText(const std::string& text)
{
    // Stops at an embedded NUL, since decoding could not return what follows it. Eight characters
    // fill one block without padding, and an empty text gives no blocks.
    size_t length = std::strlen(text.c_str());
    std::vector<uint8_t> bytes((length + 7) / 8 * 8, 0);
    if (length) std::memcpy(bytes.data(), text.data(), length);
    return bytes;
}

static std::string UpToNul(const std::vector<uint8_t>& bytes)
{
    // An empty vector may have a null data pointer, which memchr must not be given.
    if (bytes.empty()) return std::string();
    const uint8_t* end = static_cast<const uint8_t*>(std::memchr(bytes.data(), 0, bytes.size()));
    // No NUL means the text filled its last block exactly, so all bytes belong to it.
    size_t length = end ? static_cast<size_t>(end - bytes.data()) : bytes.size();
    return std::string(reinterpret_cast<const char*>(bytes.data()), length);
}

static void SetBlowfishKey(BlowfishKey* key, const char* password)
{
    uint8_t key_bytes[56];
    DeriveBlowfishKey(password, key_bytes);
    BlowfishSetKey(key, key_bytes, sizeof key_bytes);
}

std::string BlowfishEncodeText(const char* password, const std::string& text)
{
    BlowfishKey key;
    SetBlowfishKey(&key, password);
    std::vector<uint8_t> bytes = PaddedText(text);
    BlowfishEncryptBuffer(&key, bytes.data(), bytes.size(), bytes.data());
    return ToBase64(bytes);
}

std::string BlowfishDecodeText(const char* password, const std::string& base64)
{
    BlowfishKey key;
    SetBlowfishKey(&key, password);
    std::vector<uint8_t> bytes = FromBase64(base64);
    if (!bytes.empty()) BlowfishDecryptBuffer(&key, bytes.data(), bytes.size(), bytes.data());
    return UpToNul(bytes);
}

// Handles blocks independently and in place. The size must be a multiple of 8, which PaddedText
// and FromBase64 both ensure.
static void DesBlocks(const char* password, std::vector<uint8_t>& bytes, bool encrypt)
{
    uint8_t key_bytes[24];
    DeriveTripleDesKey(password, key_bytes);
    TripleDesKey key;
    TripleDesSetKey(&key, key_bytes);
    for (size_t i = 0; i < bytes.size(); i += 8) TripleDesCryptBlock(&key, &bytes[i], &bytes[i], encrypt);
}

std::string DesEncodeText(const char* password, const std::string& text)
{
    std::vector<uint8_t> bytes = PaddedText(text);
    DesBlocks(password, bytes, true);
    return ToBase64(bytes);
}

std::string DesDecodeText(const char* password, const std::string& base64)
{
    std::vector<uint8_t> bytes = FromBase64(base64);
    DesBlocks(password, bytes, false);
    return UpToNul(bytes);
}

static std::string DigestHex(const uint8_t digest[16])
{
    static const char kDigits[] = "0123456789abcdef";
    std::string hex(32, '0');
    for (int i = 0; i < 16; ++i) {
        // High half first: 0x90 becomes "90".
        hex[2 * i] = kDigits[digest[i] >> 4];
        hex[2 * i + 1] = kDigits[digest[i] & 15];
    }
    return hex;
}

std::string Md5Hex(const void* data, size_t length)
{
    uint8_t digest[16];
    Md5Buffer(digest, data, length);
    return DigestHex(digest);
}

bool Md5FileHex(const std::string& path, std::string& hex)
{
    std::FILE* file = OpenFileForReading(path);
    if (!file) return false;
    uint8_t digest[16];
    bool read = Md5Stream(digest, file);
    std::fclose(file);
    // On a read error hex keeps its old value; the file is closed either way.
    if (read) hex = DigestHex(digest);
    return read;
}
