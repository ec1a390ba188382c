/*
 * Checks the MD5, Blowfish, DES and triple DES routines against known answers, then checks the
 * password-derived keys by rebuilding them from those same routines. The cipher tests therefore
 * carry the derivation tests: a broken primitive could change both sides of a later comparison
 * alike and go unseen there. Test data is written as hex text and turned into bytes by Hex, and
 * digests and blocks go back through ToHex so that a failure prints readable digits.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "crypto/blowfish.h"
#include "crypto/des.h"
#include "crypto/key_derivation.h"
#include "crypto/md5.h"
#include "player/work_folder.h"

namespace {

// Takes two digits at a time, so "4EF9" gives the bytes 4E and F9. A lone digit at the end is
// dropped, and a pair that std::stoul cannot read as a number makes it throw.
std::vector<uint8_t> Hex(const std::string& hex)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// Writes lower-case digits, high half of the byte first. Vectors typed in upper case must go
// through Hex and back before they can be compared with this text.
std::string ToHex(const uint8_t* p, size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

// The casts come before the shifts because a byte would otherwise be promoted to int, and a value
// of 0x80 or more shifted by 24 does not fit there. The caller must leave four bytes from at
// onwards.
uint32_t BigEndianWord(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

TEST(Md5, Rfc1321TestSuite)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) {
        uint8_t digest[16];
        // The length comes from strlen, so the terminator is not hashed. The 80-character case is
        // longer than MD5's 64-byte block and makes the digest run over two blocks.
        Md5Buffer(digest, c.first, std::strlen(c.first));
        EXPECT_EQ(ToHex(digest, 16), c.second) << c.first;
    }
}

TEST(Md5, PiecewiseUpdatesAndStreamAgreeWithOneShot)
{
    std::string text(10000, 'x');
    // The pattern runs through all byte values, zero included, so the length has to be passed
    // along and cannot be found with strlen.
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(i * 7);
    uint8_t whole[16], pieces[16], streamed[16];
    Md5Buffer(whole, text.data(), text.size());
    Md5Context ctx;
    Md5Init(&ctx);
    // Pieces of 63 bytes are one short of an MD5 block, so the block boundary falls at a different
    // place in successive pieces and the context must carry leftovers over. 158 pieces make 9954
    // bytes, and std::min cuts the last one to 46.
    for (size_t at = 0; at < text.size(); at += 63) Md5Update(&ctx, text.data() + at, std::min<size_t>(63, text.size() - at));
    Md5Final(pieces, &ctx);
    EXPECT_EQ(ToHex(whole, 16), ToHex(pieces, 16));

    std::FILE* f = OpenTempFile();  // tmpfile's names clash between programs under Windows
    ASSERT_TRUE(f);
    std::fwrite(text.data(), 1, text.size(), f);
    // The file position stands at the end after writing, so without this the stream digest would
    // start there. C also requires a reposition between writing and reading the same stream.
    std::rewind(f);
    ASSERT_TRUE(Md5Stream(streamed, f));
    std::fclose(f);
    EXPECT_EQ(ToHex(whole, 16), ToHex(streamed, 16));
}

TEST(Blowfish, PublishedVectors)
{
    // Key, plaintext, ciphertext; halves in the vectors' big-endian order.
    const char* cases[][3] = {
        {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
        {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
        {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
        {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
        {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    };
    for (const auto& c : cases) {
        auto key = Hex(c[0]), plain = Hex(c[1]), cipher = Hex(c[2]);
        BlowfishKey state;
        BlowfishSetKey(&state, key.data(), key.size());
        uint32_t l = BigEndianWord(plain, 0), r = BigEndianWord(plain, 4);
        // Works in place: l and r now hold the ciphertext, which the decryption below takes as its
        // input.
        BlowfishEncryptBlock(&state, &l, &r);
        EXPECT_EQ(l, BigEndianWord(cipher, 0)) << c[0];
        EXPECT_EQ(r, BigEndianWord(cipher, 4)) << c[0];
        BlowfishDecryptBlock(&state, &l, &r);
        EXPECT_EQ(l, BigEndianWord(plain, 0));
        EXPECT_EQ(r, BigEndianWord(plain, 4));
    }
}

TEST(Blowfish, ReadsBlocksAsLittleEndianHalvesAndZeroPadsTheLastOne)
{
    // Built from single characters so that sizeof gives 6, with no terminator in the key.
    const uint8_t key[] = {'s', 'e', 'c', 'r', 'e', 't'};
    BlowfishKey state;
    BlowfishSetKey(&state, key, sizeof key);
    uint8_t out[16];
    // Nine bytes are rounded up to two 8-byte blocks, so the output buffer must have room for 16.
    ASSERT_EQ(BlowfishEncryptString(&state, "ABCDEFGHI", out), 16u);

    uint32_t l = 0x44434241, r = 0x48474645;  // "ABCD" "EFGH" little-endian
    BlowfishEncryptBlock(&state, &l, &r);
    // The second block is 'I' and seven zero bytes, which makes its halves 0x49 and 0. It is
    // encrypted without the first block's result, so this expects blocks that are not chained.
    uint32_t l2 = 'I', r2 = 0;
    BlowfishEncryptBlock(&state, &l2, &r2);
    const uint32_t expected[] = {l, r, l2, r2};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(uint32_t(out[4 * i]) | uint32_t(out[4 * i + 1]) << 8 | uint32_t(out[4 * i + 2]) << 16 |
                      uint32_t(out[4 * i + 3]) << 24,
                  expected[i]);

    uint8_t back[16];
    BlowfishDecryptBuffer(&state, out, 16, back);
    // Both strings are given a length of 16 because the padding zeros would end them early.
    // Decryption hands the padding back, and the caller has to know the real length.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back), 16), std::string("ABCDEFGHI\0\0\0\0\0\0\0", 16));

    uint8_t untouched[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // A length of zero must write nothing, which the first and last bytes of the buffer show.
    BlowfishDecryptBuffer(&state, out, 0, untouched);
    EXPECT_EQ(untouched[0], 1);
    EXPECT_EQ(untouched[7], 8);
}

TEST(Des, PublishedVectors)
{
    const char* cases[][3] = {
        {"133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
        {"0E329232EA6D0D73", "8787878787878787", "0000000000000000"},
        {"0101010101010101", "95F8A5E5DD31D900", "8000000000000000"},
    };
    for (const auto& c : cases) {
        auto key = Hex(c[0]), plain = Hex(c[1]), cipher = Hex(c[2]);
        DesKeySchedule schedule;
        DesSetKey(&schedule, key.data());
        uint8_t out[8], back[8];
        // The last argument picks the direction: true encrypts, false decrypts, with one schedule
        // serving both.
        DesBlock(&schedule, plain.data(), out, true);
        EXPECT_EQ(ToHex(out, 8), ToHex(cipher.data(), 8)) << c[0];
        DesBlock(&schedule, out, back, false);
        EXPECT_EQ(ToHex(back, 8), ToHex(plain.data(), 8));
    }
}

TEST(TripleDes, Sp800_67ExampleAndParityIndependence)
{
    // Three 8-byte DES keys in a row, 24 bytes in all.
    auto key = Hex("0123456789ABCDEF23456789ABCDEF01456789ABCDEF0123");
    auto plain = Hex("5468652071756663");  // "The qufc"
    uint8_t out[8], back[8];
    TripleDesBlock(key.data(), plain.data(), out, true);
    EXPECT_EQ(ToHex(out, 8), "a826fd8ce53b855f");
    TripleDesBlock(key.data(), out, back, false);
    EXPECT_EQ(ToHex(back, 8), ToHex(plain.data(), 8));

    auto flipped = key;
    // DES leaves the lowest bit of a key byte out of the key, so 0x23 and 0x22 must encrypt alike.
    for (auto& b : flipped) b ^= 1;  // parity bits only
    uint8_t again[8];
    TripleDesBlock(flipped.data(), plain.data(), again, true);
    EXPECT_EQ(ToHex(again, 8), ToHex(out, 8));
}

TEST(KeyDerivation, Fingerprint)
{
    uint8_t fp[8];
    DerivePasswordFingerprint("", fp);
    EXPECT_EQ(ToHex(fp, 8), "0000000000000000");

    DerivePasswordFingerprint("ab", fp);
    // The shift is done in int, so the cast is needed to compare bytes: 'a' is 0x61 and gives
    // 0xC2.
    EXPECT_EQ(fp[0], uint8_t('a' << 1));
    EXPECT_EQ(fp[1], uint8_t('b' << 1));

    // Bytes 8..15 go backwards with their bits reversed; byte 16 wraps onto
    // byte 0 with the left shift again.
    std::string p = "AAAAAAAABCCCCCCCD";
    DerivePasswordFingerprint(p.c_str(), fp);
    // Byte 8 of the password lands on position 7 and is combined by XOR with what byte 7 left
    // there: 0x82 ^ 0x42 = 0xC0.
    EXPECT_EQ(fp[7], uint8_t(('A' << 1) ^ 0x42));  // 'B' = 0x42 reversed is 0x42
    // Three bytes meet here, numbers 0, 15 and 16: 0x82 ^ 0x88 ^ 0xC2 = 0xC8.
    EXPECT_EQ(fp[0], uint8_t(('A' << 1) ^ ('D' << 1) ^ 0xC2));  // 'C' 0x43 reversed is 0xC2
}

TEST(KeyDerivation, TripleDesAndBlowfishKeysAreBuiltFromTheirParts)
{
    uint8_t key[24], md5_empty[16];
    DeriveTripleDesKey("", key);
    Md5Buffer(md5_empty, "", 0);
    EXPECT_EQ(ToHex(key, 16), ToHex(md5_empty, 16));
    EXPECT_EQ(ToHex(key + 16, 8), "0000000000000000");

    // The 56 bytes are laid out as 16 + 16 + 16 + 8: MD5 of the fingerprint, MD5 of the password,
    // signature of the password, then the fingerprint itself. A change in this order changes the
    // key.
    uint8_t bf[56], fp[8], part[16];
    DeriveBlowfishKey("pass", bf);
    DerivePasswordFingerprint("pass", fp);
    Md5Buffer(part, fp, 8);
    EXPECT_EQ(ToHex(bf, 16), ToHex(part, 16));
    Md5Buffer(part, "pass", 4);
    EXPECT_EQ(ToHex(bf + 16, 16), ToHex(part, 16));
    ComputeDataSignature("pass", 4, part);
    EXPECT_EQ(ToHex(bf + 32, 16), ToHex(part, 16));
    EXPECT_EQ(ToHex(bf + 48, 8), ToHex(fp, 8));
}

TEST(KeyDerivation, DataSignatureIsTripleDesOfTheDigestHalves)
{
    uint8_t sig[16], digest[16], half[8];
    ComputeDataSignature("abc", 3, sig);
    Md5Buffer(digest, "abc", 3);
    // The two 8-byte halves of the digest are encrypted separately under the same key, so equal
    // halves would give equal signature halves.
    TripleDesBlock(kSignatureKey, digest, half, true);
    EXPECT_EQ(ToHex(sig, 8), ToHex(half, 8));
    TripleDesBlock(kSignatureKey, digest + 8, half, true);
    EXPECT_EQ(ToHex(sig + 8, 8), ToHex(half, 8));
}

}  // namespace
