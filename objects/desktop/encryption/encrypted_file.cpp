/*
 * Streams a file through a fixed stack buffer, enciphering or deciphering it in place, chunk by
 * chunk. The path functions all end in RunOnFiles, which sets up the key, opens both files and
 * runs one of the two container operations on them. Encryption counts the plain bytes as it goes
 * and appends the count; decryption first writes out everything it deciphers and then cuts the
 * result to the stored count.
 */
#include "objects/desktop/encryption/encrypted_file.h"

#include <cstring>

#include "byte_stream.h"
#include "crypto/key_derivation.h"
#include "project_password.h"

// Has to stay a multiple of 8: blocks then do not straddle two chunks, and padding a short chunk
// cannot run past the buffer.
static constexpr size_t kChunkSize = 4096;

CEncryptedFile::CEncryptedFile(const char* password)
{
    // 56 bytes is the longest key Blowfish takes.
    uint8_t key_bytes[56];
    DeriveBlowfishKey(password, key_bytes);
    BlowfishSetKey(&key_, key_bytes, sizeof key_bytes);
}

// Works in place on blocks * 8 bytes, so the caller pads the data beforehand.
void CEncryptedFile::Encipher(uint8_t* data, size_t blocks) const
{
    for (size_t i = 0; i < blocks; ++i, data += 8) {
        uint32_t left = LoadU32(data), right = LoadU32(data + 4);
        BlowfishEncryptBlock(&key_, &left, &right);
        StoreU32(data, left);
        StoreU32(data + 4, right);
    }
}

void CEncryptedFile::Decipher(uint8_t* data, size_t blocks) const
{
    for (size_t i = 0; i < blocks; ++i, data += 8) {
        uint32_t left = LoadU32(data), right = LoadU32(data + 4);
        BlowfishDecryptBlock(&key_, &left, &right);
        StoreU32(data, left);
        StoreU32(data + 4, right);
    }
}

// Rounds up: 0 gives 0, 1 to 8 give 1, and 9 gives 2.
static size_t WholeBlocks(size_t count) { return (count + 7) / 8; }

bool EncryptFileToContainer(const CEncryptedFile& container, DenyWriteFile& source, DenyWriteFile& destination)
{
    uint8_t chunk[kChunkSize];
    uint64_t length = 0;
    for (;;) {
        size_t count = source.Read(chunk, kChunkSize);
        // Read also returns what it got before an error, so this check comes before the count is
        // used.
        if (source.Failed()) return false;
        if (count == 0) break;
        // Only the last chunk is short: Read fills the chunk until the end.
        size_t blocks = WholeBlocks(count);
        std::memset(chunk + count, 0, blocks * 8 - count);
        container.Encipher(chunk, blocks);
        if (!destination.Write(chunk, blocks * 8)) return false;
        // Counts plain bytes, not padded ones: a 5-byte file writes 8 bytes of blocks but stores
        // 5.
        length += count;
    }
    uint8_t field[8];
    StoreU32(field, static_cast<uint32_t>(length));
    StoreU32(field + 4, static_cast<uint32_t>(length >> 32));
    return destination.Write(field, sizeof field);
}

bool DecryptContainerToFile(const CEncryptedFile& container, DenyWriteFile& source, DenyWriteFile& destination)
{
    uint64_t size = 0;
    // Also keeps size - 8 further down from wrapping around.
    if (!source.Length(size) || size < 8) return false;
    uint8_t chunk[kChunkSize];
    for (;;) {
        // The loop does not stop before the length field but deciphers it like data. For a 5-byte
        // plain file the container has 16 bytes, all 16 are written, and SetLength then cuts them
        // to 5.
        size_t count = source.Read(chunk, kChunkSize);
        if (source.Failed()) return false;
        if (count == 0) break;
        // Every block that starts inside the bytes read; the chunk is whole
        // blocks long, so the last one never runs past it.
        size_t blocks = WholeBlocks(count);
        std::memset(chunk + count, 0, blocks * 8 - count);
        container.Decipher(chunk, blocks);
        if (!destination.Write(chunk, count)) return false;
    }
    uint8_t field[8];
    if (!source.Seek(size - 8) || source.Read(field, sizeof field) != sizeof field) return false;
    // The high word is widened before the shift, as shifting a 32-bit value by 32 is undefined.
    uint64_t length = LoadU32(field) | static_cast<uint64_t>(LoadU32(field + 4)) << 32;
    // Cuts off the padding and the deciphered length field.
    if (size > length && !destination.SetLength(length)) return false;
    return true;
}

template <class Operation>
static bool RunOnFiles(const char* password, const std::string& source_path, const std::string& destination_path,
                       Operation operation)
{
    CEncryptedFile container(password);
    DenyWriteFile source, destination;
    // With the same path twice, the open source makes the second open fail before anything is
    // truncated.
    if (!source.OpenForReading(source_path) || !destination.CreateForWriting(destination_path)) return false;
    bool done = operation(container, source, destination);
    source.Close();
    // Close stands first so that it runs even after a failed operation; its result counts because
    // buffered output can still fail there.
    return destination.Close() && done;
}

bool EncryptFileWithPassword(const char* password, const std::string& source, const std::string& destination)
{
    return RunOnFiles(password, source, destination, EncryptFileToContainer);
}

bool DecryptFileWithPassword(const char* password, const std::string& source, const std::string& destination)
{
    return RunOnFiles(password, source, destination, DecryptContainerToFile);
}

bool EncryptFileWithProjectPassword(const std::string& source, const std::string& destination)
{
    std::string password = ProjectPassword();
    return !password.empty() && EncryptFileWithPassword(password.c_str(), source, destination);
}

bool DecryptFileWithProjectPassword(const std::string& source, const std::string& destination)
{
    std::string password = ProjectPassword();
    return !password.empty() && DecryptFileWithPassword(password.c_str(), source, destination);
}
