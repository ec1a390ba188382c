// UTF-8 coding and URI escapes (see uri_codec.h).
#include "engine/corelib/uri_codec.h"

// Converts UTF-16 text to percent-escaped UTF-8 and back. Encoding copies the kept units, joins
// surrogate pairs into one code point and escapes each of its UTF-8 bytes; decoding gathers the
// escapes of one sequence, validates them together and writes one or two units. The kind decides
// whether reserved characters pass through unchanged. Both directions stop at the first bad input,
// leaving a partial result in the output string.
static const char unreserved_set[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-_.!~*'()";
static const char reserved_set[] = ";/?:@&=+$,#";
static const char hex_digits[] = "0123456789ABCDEF";

// Set membership; NUL is a member of every set (the encoders keep it and the
// decoders keep the escape of a decoded NUL as written).
static bool in_set(const char* set, uint32_t unit)
{
    if (unit == 0) return true;
    if (unit >= 0x80) return false;
    for (; *set; ++set)
        if ((unsigned char)*set == unit) return true;
    return false;
}

static bool is_kept_by_encoder(uint32_t unit, UriKind kind)
{
    return in_set(unreserved_set, unit) || (kind == URI_WHOLE && in_set(reserved_set, unit));
}

static bool is_kept_by_decoder(uint32_t unit, UriKind kind)
{
    return unit == 0 || (kind == URI_WHOLE && in_set(reserved_set, unit));
}

int utf8_encode(int32_t code_point, uint8_t out[6], int* count)
{
    if (code_point < 0) return 0;
    uint32_t cp = (uint32_t)code_point;
    if (cp < 0x80) {
        out[0] = (uint8_t)cp;
        *count = 1;
        return 1;
    }
    // For 0x20AC n is 3: the loop stores 0xAC, then 0x82, and leaves 2 in cp. The lead byte is
    // then the low byte of 0xFF00 >> 3, which is 0xE0, combined with 2, so the bytes are E2 82 AC.
    int n = cp <= 0x7FF ? 2 : cp <= 0xFFFF ? 3 : cp <= 0x1FFFFF ? 4 : cp <= 0x3FFFFFF ? 5 : 6;
    for (int i = n - 1; i > 0; --i) {
        out[i] = (uint8_t)(0x80 | (cp & 0x3F));
        cp >>= 6;
    }
    out[0] = (uint8_t)((0xFF00 >> n) | cp);
    *count = n;
    return 1;
}

// The number of leading one bits of a byte.
static int leading_ones(uint8_t byte)
{
    int n = 0;
    while (n < 8 && (byte & (0x80 >> n))) ++n;
    return n;
}

int utf8_decode(const uint8_t* bytes, int count, uint32_t* code_point)
{
    static const uint32_t smallest[7] = {0, 0, 0x80, 0x800, 0x10000, 0x200000, 0x4000000};
    if (count == 1) {
        if (bytes[0] >= 0x80) return 0;
        *code_point = bytes[0];
        return 1;
    }
    // A continuation byte has exactly one leading one bit, so it can never match a count of 2 or
    // more and is refused as a lead byte.
    if (count < 2 || count > 6 || leading_ones(bytes[0]) != count) return 0;
    // Keeps the payload bits below the length marker: a count of 3 gives the mask 0x0F.
    uint32_t cp = bytes[0] & (0x7F >> count);
    for (int i = 1; i < count; ++i) {
        if ((bytes[i] & 0xC0) != 0x80) return 0;
        cp = cp << 6 | (bytes[i] & 0x3F);
    }
    if (cp < smallest[count]) return 0;          // overlong: %C0%AF must not become "/"
    if (cp >= 0xD800 && cp <= 0xDFFF) return 0;  // surrogates are not characters
    *code_point = cp;
    return 1;
}

static void append_escape(std::u16string* out, uint8_t byte)
{
    out->push_back(u'%');
    out->push_back((char16_t)hex_digits[byte >> 4]);
    out->push_back((char16_t)hex_digits[byte & 0xF]);
}

UriStatus uri_encode(const char16_t* text, size_t length, UriKind kind, std::u16string* out)
{
    out->clear();
    out->reserve(length);
    for (size_t i = 0; i < length; ++i) {
        uint32_t unit = text[i];
        if (is_kept_by_encoder(unit, kind)) {
            out->push_back((char16_t)unit);
            continue;
        }
        uint32_t cp = unit;
        // A low surrogate is consumed together with its high half below, so one met here has no
        // partner.
        if (unit >= 0xDC00 && unit <= 0xDFFF) return URI_INVALID;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 1 >= length || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return URI_INVALID;
            // The increment consumes the low half. D83D DE00 gives 0x3D * 1024 + 0x200 + 0x10000 =
            // 0x1F600.
            cp = (unit - 0xD800) * 1024 + (text[++i] - 0xDC00) + 0x10000;
        }
        uint8_t bytes[6];
        int count = 0;
        utf8_encode((int32_t)cp, bytes, &count);
        for (int k = 0; k < count; ++k) append_escape(out, bytes[k]);
    }
    return URI_OK;
}

static int hex_value(char16_t unit)
{
    if (unit >= u'0' && unit <= u'9') return unit - u'0';
    if (unit >= u'a' && unit <= u'f') return unit - u'a' + 10;
    if (unit >= u'A' && unit <= u'F') return unit - u'A' + 10;
    return -1;
}

// Reads "%XX" at text[pos]; false when it is not there.
static bool read_escape(const char16_t* text, size_t length, size_t pos, uint8_t* byte)
{
    // The length test comes first, so a '%' with fewer than two units after it is refused without
    // reading past the end.
    if (pos + 3 > length || text[pos] != u'%') return false;
    int high = hex_value(text[pos + 1]);
    int low = hex_value(text[pos + 2]);
    if (high < 0 || low < 0) return false;
    *byte = (uint8_t)(high << 4 | low);
    return true;
}

UriStatus uri_decode(const char16_t* text, size_t length, UriKind kind, std::u16string* out)
{
    out->clear();
    out->reserve(length);
    size_t i = 0;
    while (i < length) {
        if (text[i] != u'%') {
            out->push_back(text[i++]);
            continue;
        }
        size_t start = i;
        uint8_t bytes[6];
        if (!read_escape(text, length, i, &bytes[0])) return URI_INVALID;
        i += 3;
        uint32_t cp = bytes[0];
        if (bytes[0] >= 0x80) {
            int n = leading_ones(bytes[0]);
            // One leading one bit is a stray continuation byte; seven or eight are 0xFE and 0xFF,
            // which start no sequence. The limit also keeps the loop inside bytes[6].
            if (n < 2 || n > 6) return URI_INVALID;
            for (int k = 1; k < n; ++k, i += 3)
                if (!read_escape(text, length, i, &bytes[k]) || (bytes[k] & 0xC0) != 0x80) return URI_INVALID;
            // Lead and continuation bytes are already checked, so what fails here is an overlong
            // form or an encoded surrogate.
            if (!utf8_decode(bytes, n, &cp)) return URI_MALFORMED;
            // utf8_decode accepts longer forms, but a surrogate pair reaches no further than
            // 0x10FFFF.
            if (cp > 0x10FFFF) return URI_INVALID;
        }
        char16_t last = (char16_t)cp;
        if (cp >= 0x10000) {
            out->push_back((char16_t)(0xD800 + ((cp - 0x10000) >> 10)));
            last = (char16_t)(0xDC00 + ((cp - 0x10000) & 0x3FF));
        }
        // Copying the source keeps the original spelling: with URI_WHOLE, "%2f" stays "%2f"
        // instead of becoming "/". For a pair, last is the low surrogate, which is in no set, so
        // it is always appended after its high half.
        if (is_kept_by_decoder(last, kind)) out->append(text + start, i - start);
        else out->push_back(last);
    }
    return URI_OK;
}
