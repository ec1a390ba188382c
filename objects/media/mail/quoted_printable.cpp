/*
 * Turns message text into quoted-printable and back, and expands the encoded words of a header.
 * The encoder makes one pass with a running line length. The decoder copies plain characters and
 * looks two characters ahead at each "=". Header decoding cuts out one encoded word at a time and
 * hands its text to the quoted-printable decoder or to Base64. The functions share no state, so
 * calls need no order.
 */
#include "objects/media/mail/quoted_printable.h"

#include <vector>

#include "objects/desktop/encryption/base64.h"
#include "objects/media/mail/mail_file.h"

static const char kHexDigits[] = "0123456789ABCDEF";
static const int kMaxLineCount = 72;

std::string QuotedPrintableEncode(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 8 + 4);
    int count = 0;
    unsigned char previous = 0;
    for (char c : text) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (byte == '\n') {
            // A blank at the end of a line would be lost in transport; a soft
            // break after it keeps it (and decodes away again).
            if (previous == ' ' || previous == '\t') out += "=\r\n";
            out += '\n';
            count = 0;
        } else if (byte == '\t' || byte == '\r' || (byte >= 32 && byte <= 126 && byte != '=')) {
            out += c;
            count += 1;
        } else {
            out += '=';
            out += kHexDigits[byte >> 4];
            out += kHexDigits[byte & 15];
            count += 3;
        }
        // The check follows the append, so a line at 72 can still take an escape: 72 + 3 = 75, and
        // the "=" of the soft break makes 76, the quoted-printable limit.
        if (count > kMaxLineCount) {
            out += "=\r\n";
            count = 0;
        }
        previous = byte;
    }
    if (count > 0) out += "=\r\n";
    return out;
}

static int upper_hex_value(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string QuotedPrintableDecode(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c != '=') {
            out += c;
            ++i;
            continue;
        }
        size_t left = text.size() - i - 1;
        if (left == 0) break;  // a final "=" is dropped
        if (left == 1) {
            out.append(text, i, 2);
            break;
        }
        // At least two characters follow the "=" here, so both reads stay inside the text.
        if (text[i + 1] == '\r' && text[i + 2] == '\n') {
            i += 3;
            continue;
        }
        int high = upper_hex_value(text[i + 1]);
        int low = upper_hex_value(text[i + 2]);
        // "=3D" gives 3 * 16 + 13 = 61, the "=" itself. With "=3d" just the "=" is copied, and
        // "3d" follows as plain text.
        if (high >= 0 && low >= 0) {
            out += static_cast<char>(high * 16 + low);
            i += 3;
        } else {
            out += '=';
            ++i;
        }
    }
    return out;
}

static std::string base64_decode_text(const std::string& text)
{
    std::vector<uint8_t> bytes(text.size() + 1);
    size_t count = Base64Decode(text.c_str(), bytes.data());
    return std::string(reinterpret_cast<const char*>(bytes.data()), count);
}

std::string DecodeHeaderText(const std::string& text)
{
    std::string out;
    size_t position = 0;
    while (position < text.size()) {
        size_t start = MailFindNoCase(text, "=?", position);
        if (start == std::string::npos) {
            out.append(text, position, std::string::npos);
            break;
        }
        // The nearer of the two markers belongs to this word.
        size_t q = MailFindNoCase(text, "?Q?", start);
        size_t b = MailFindNoCase(text, "?B?", start);
        // npos is the largest size_t, so a marker that was not found loses the comparison.
        size_t marker = q < b ? q : b;
        // Starting after the marker keeps its last "?" from pairing with a "=" that opens the
        // text: "=?X?Q?=41?=" has its marker at 3 and its end at 9, which leaves "=41", an "A".
        size_t finish = marker == std::string::npos ? marker : text.find("?=", marker + 3);
        if (finish == std::string::npos) {
            out.append(text, position, start + 2 - position);
            position = start + 2;
            continue;
        }
        out.append(text, position, start - position);
        std::string word = text.substr(marker + 3, finish - marker - 3);
        out += marker == q ? QuotedPrintableDecode(word) : base64_decode_text(word);
        position = finish + 2;
    }
    return out;
}
