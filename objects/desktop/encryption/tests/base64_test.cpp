/*
 * Checks the Base64 coder through two wrappers that also verify the buffer contract on each call,
 * so the tests themselves need only compare strings. They cover known vectors in both directions,
 * the three possible input remainders, and input the decoder has to skip or cut short.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/desktop/encryption/base64.h"

namespace {

std::string Encode(const std::string& bytes)
{
    // Prefilled with a nonzero byte, so the NUL found below must have been written by the encoder.
    std::vector<char> out(Base64EncodedSize(bytes.size()), '\x7f');
    size_t length = Base64Encode(out.data(), reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    EXPECT_EQ('\0', out[length]);
    EXPECT_EQ(out.size(), length + 1) << "the buffer size is exact";
    return std::string(out.data(), length);
}

std::string Decode(const std::string& text)
{
    // The same prefill shows that the decoder wrote its own NUL.
    std::vector<uint8_t> out(text.size() + 1, 0x7f);
    size_t count = Base64Decode(text.c_str(), out.data());
    EXPECT_LE(count + 1, out.size());
    EXPECT_EQ(0, out[count]) << "a NUL follows the bytes";
    return std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(count));
}

TEST(Base64, EncodesTheRfcVectors)
{
    // Inputs of one, two and three bytes over a whole group end in two, one and no padding
    // characters.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"abc", "YWJj"},
        {"a", "YQ=="},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.second, Encode(c.first)) << c.first;
        EXPECT_EQ(c.first, Decode(c.second)) << c.second;
    }
}

TEST(Base64, EveryByteValueSurvivesARoundTrip)
{
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(255 - i));
    // Divided by 3 these leave 2, 0 and 1, so the texts end in one, no and two padding characters.
    // The bytes run down from 255, so only the longest part includes 0.
    for (size_t length : {254u, 255u, 256u}) {
        std::string part = bytes.substr(0, length);
        std::string text = Encode(part);
        EXPECT_EQ(std::string::npos, text.find_first_not_of(
                                         "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="));
        EXPECT_EQ(part, Decode(text));
    }
}

TEST(Base64, DecodingSkipsNoiseAndStopsAtPadding)
{
    // A whole group of four characters gives three bytes, a rest of three gives two and a rest of
    // two gives one. In "Zm9vY" the fifth character carries just 6 bits, too few for a byte.
    const std::pair<const char*, const char*> cases[] = {
        {"YWJj\r\n ", "abc"},       // line ends and blanks are skipped
        {"YW\r\nJj", "abc"},         // also inside a group
        {"!!Zm9v??", "foo"},         // anything outside the alphabet
        {"Zm9vYg", "foob"},          // a group of two without its padding
        {"Zm9vYmE", "fooba"},        // a group of three
        {"Zm9vY", "foo"},            // a lone character gives nothing
        {"Zg==Zm9v", "f"},           // nothing after the first "="
        {"=Zm9v", ""},
        {"\x80\xff-_.", ""},         // high bytes and the URL alphabet are noise
    };
    for (const auto& c : cases) EXPECT_EQ(c.second, Decode(c.first)) << c.first;
}

}  // namespace
