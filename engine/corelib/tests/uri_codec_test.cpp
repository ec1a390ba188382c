/*
 * Checks the URI encoder and decoder on UTF-16 text, then the UTF-8 conversion of single code
 * points. The encode and decode helpers pair the returned status with the text written, so a test
 * can check either or both. The tables cover known texts and both kinds of failure, and the round
 * trip feeds the encoder's output back into the decoder.
 */
#include "engine/corelib/uri_codec.h"

#include <gtest/gtest.h>

#include "engine/corelib/tests/test_text.h"

namespace {

struct Coded {
    UriStatus status;
    std::u16string text;
};

Coded encode(const std::u16string& text, UriKind kind)
{
    Coded out;
    out.status = uri_encode(text.data(), text.size(), kind, &out.text);
    return out;
}

Coded decode(const std::u16string& text, UriKind kind)
{
    Coded out;
    out.status = uri_decode(text.data(), text.size(), kind, &out.text);
    return out;
}

TEST(UriEncode, KnownTexts)
{
    // URI_WHOLE keeps the characters that separate the parts of a URI, such as / and ?, while
    // URI_COMPONENT escapes them. A code point above 16 bits arrives as two surrogate units and
    // must be encoded as one sequence of four bytes.
    struct Case { const char* text; UriKind kind; const char* expected; } cases[] = {
        {" ", URI_WHOLE, "%20"},
        {"\u00e9", URI_WHOLE, "%C3%A9"},
        {"/", URI_COMPONENT, "%2F"},
        {"/", URI_WHOLE, "/"},
        {"\U0001F600", URI_WHOLE, "%F0%9F%98%80"},
        {"\u20ac", URI_COMPONENT, "%E2%82%AC"},
        {"a-_.!~*'()b", URI_COMPONENT, "a-_.!~*'()b"},
        {";/?:@&=+$,#", URI_WHOLE, ";/?:@&=+$,#"},
        {";/?:@&=+$,#", URI_COMPONENT, "%3B%2F%3F%3A%40%26%3D%2B%24%2C%23"},
        {"%", URI_WHOLE, "%25"},
        {"", URI_WHOLE, ""},
    };
    for (const Case& c : cases) {
        Coded result = encode(U(c.text), c.kind);
        EXPECT_EQ(URI_OK, result.status) << c.text;
        EXPECT_EQ(c.expected, A(result.text)) << c.text;
    }
}

TEST(UriEncode, LoneSurrogatesAreInvalid)
{
    EXPECT_EQ(URI_INVALID, encode(std::u16string(1, 0xDC00), URI_WHOLE).status);
    EXPECT_EQ(URI_INVALID, encode(std::u16string(1, 0xD800), URI_WHOLE).status);
    // A high surrogate followed by an ordinary letter, so the check has to look at the unit after
    // it and not just for the end of the text.
    EXPECT_EQ(URI_INVALID, encode(u"\xD800x", URI_COMPONENT).status);
}

TEST(UriDecode, KnownTexts)
{
    // Decoding a whole URI leaves escapes of separators as they were written, down to the case of
    // the hex letters, since decoding %2F there would add a separator. A plus sign is not turned
    // into a space.
    struct Case { const char* text; UriKind kind; const char* expected; } cases[] = {
        {"%2F", URI_WHOLE, "%2F"},
        {"%2f", URI_WHOLE, "%2f"},
        {"%2F", URI_COMPONENT, "/"},
        {"%41%42", URI_WHOLE, "AB"},
        {"%c3%a9", URI_COMPONENT, "\u00e9"},
        {"%F0%9F%98%80", URI_WHOLE, "\U0001F600"},
        {"%23%3b", URI_WHOLE, "%23%3b"},
        {"a+b", URI_COMPONENT, "a+b"},
        {"", URI_COMPONENT, ""},
    };
    for (const Case& c : cases) {
        Coded result = decode(U(c.text), c.kind);
        EXPECT_EQ(URI_OK, result.status) << c.text;
        EXPECT_EQ(A(U(c.expected)), A(result.text)) << c.text;
    }
}

TEST(UriDecode, InvalidAndMalformedInput)
{
    // The two failures differ: URI_INVALID covers broken escapes, wrong byte structure and values
    // beyond the range, URI_MALFORMED well-formed sequences for a value they may not carry. For
    // example, %C0%AF holds the bits of 0x2F, which fits in one byte, and %ED%A0%80 holds 0xD800.
    struct Case { const char* text; UriStatus expected; } cases[] = {
        {"%", URI_INVALID},
        {"%4", URI_INVALID},
        {"%G1", URI_INVALID},
        {"%E9", URI_INVALID},            // lead byte without continuation escapes
        {"%E9%41%41", URI_INVALID},      // continuation escapes that are no continuation bytes
        {"%80", URI_INVALID},            // continuation byte as lead
        {"%FE%80%80%80%80%80%80", URI_INVALID},
        {"%F4%90%80%80", URI_INVALID},   // above U+10FFFF
        {"%F8%88%80%80%80", URI_INVALID},
        {"%C0%AF", URI_MALFORMED},       // overlong "/"
        {"%E0%80%AF", URI_MALFORMED},    // overlong "/"
        {"%C1%81", URI_MALFORMED},       // overlong "A"
        {"%ED%A0%80", URI_MALFORMED},    // a surrogate
        {"%ED%BF%BF", URI_MALFORMED},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, decode(U(c.text), URI_COMPONENT).status) << c.text;
}

TEST(UriCoding, NulUnitsNeitherEscapeNorEndTheText)
{
    std::u16string text(u"a\0b c", 5);
    Coded encoded = encode(text, URI_COMPONENT);
    // The zero unit passes through unescaped and the space grows to three units, so 5 units become
    // 7. In the other direction the escape %00 stays as it is.
    EXPECT_EQ(std::u16string(u"a\0b%20c", 7), encoded.text);
    Coded decoded = decode(u"%00x%20", URI_COMPONENT);
    EXPECT_EQ(u"%00x ", decoded.text);
    decoded = decode(std::u16string(u"a\0%41", 5), URI_WHOLE);
    EXPECT_EQ(std::u16string(u"a\0A", 3), decoded.text);
}

TEST(UriCoding, EveryCodePointRoundTrips)
{
    std::u16string all;
    // Surrogates are left out because they are invalid alone. Above the 16-bit range three samples
    // are added: the first code point, the last and one between.
    for (uint32_t unit = 1; unit < 0x10000; ++unit)
        if (unit < 0xD800 || unit > 0xDFFF) all.push_back((char16_t)unit);
    all += U("\U00010000\U0010FFFF\U0001F600");
    for (UriKind kind : {URI_WHOLE, URI_COMPONENT}) {
        Coded encoded = encode(all, kind);
        ASSERT_EQ(URI_OK, encoded.status);
        // Decoding as a component undoes both kinds, because decoding as a whole would leave
        // escaped separators such as %2F in place.
        Coded decoded = decode(encoded.text, URI_COMPONENT);
        ASSERT_EQ(URI_OK, decoded.status);
        // Compared as a bool so that a failure does not print both huge texts.
        EXPECT_TRUE(decoded.text == all);
    }
}

TEST(Utf8, EncodeAndDecodeAgree)
{
    uint8_t bytes[6];
    int count = 0;
    EXPECT_EQ(0, utf8_encode(-1, bytes, &count));
    // Mostly the values on both sides of a change in encoded length, such as 0x7F and 0x80. The
    // conversion goes beyond the Unicode limit of 0x10FFFF up to 31 bits, which takes six bytes
    // and sets the size of the buffer.
    for (int32_t cp : {0x0, 0x7F, 0x80, 0x7FF, 0x800, 0xFFFF, 0x10000, 0x10FFFF, 0x1FFFFF, 0x200000, 0x7FFFFFFF}) {
        ASSERT_EQ(1, utf8_encode(cp, bytes, &count));
        uint32_t back = 0;
        EXPECT_EQ(1, utf8_decode(bytes, count, &back)) << cp;
        EXPECT_EQ((uint32_t)cp, back);
    }
    // The first byte announces three bytes but two are given, so decoding must fail.
    const uint8_t too_short[] = {0xE2, 0x82};
    uint32_t ignored;
    EXPECT_EQ(0, utf8_decode(too_short, 2, &ignored));
}

}  // namespace
