// The encrypted file container: the file's bytes, zero-padded to whole
// 8-byte blocks and enciphered with Blowfish (ECB, each block two
// little-endian words), followed by the plain length as an unenciphered
// 64-bit little-endian number. There is no tag: a wrong password is not
// detected and decrypts to garbage of the stored length.
#pragma once

#include <string>

#include "crypto/blowfish.h"
#include "objects/desktop/encryption/deny_write_file.h"

// The key of one operation; it holds a full Blowfish schedule (4 KB), made
// on the stack and set once from the password.
class CEncryptedFile {
public:
    explicit CEncryptedFile(const char* password);
    void Encipher(uint8_t* data, size_t blocks) const;
    void Decipher(uint8_t* data, size_t blocks) const;

private:
    BlowfishKey key_;
};

// Both answer false on a read or write failure; decryption also for a
// container shorter than its 8-byte length field.
bool EncryptFileToContainer(const CEncryptedFile& container, DenyWriteFile& source, DenyWriteFile& destination);
bool DecryptContainerToFile(const CEncryptedFile& container, DenyWriteFile& source, DenyWriteFile& destination);

// Whole operations on paths: open the source, create the destination, run,
// close. False when a file cannot be opened or any step fails; a source that
// cannot be opened leaves the destination alone.
bool EncryptFileWithPassword(const char* password, const std::string& source, const std::string& destination);
bool DecryptFileWithPassword(const char* password, const std::string& source, const std::string& destination);

// The same with the project password; false, with nothing written, when the
// project has none.
bool EncryptFileWithProjectPassword(const std::string& source, const std::string& destination);
bool DecryptFileWithProjectPassword(const std::string& source, const std::string& destination);
