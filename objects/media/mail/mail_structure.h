// Where the parts of one message lie in its content file. A Mail keeps its
// message as text in a file; this record names the byte range of each
// part's encoded data in that file, so parts are decoded only when asked for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Content-Transfer-Encoding of a part, as stored in the records.
enum MailEncoding : int32_t {
    kMailBinary = 0,           // "binary": data taken unchanged
    kMailQuotedPrintable = 1,  // "quoted-printable"
    kMailBase64 = 2,           // "base64"
};

// The header word of an encoding code ("binary" for unknown codes).
const char* MailEncodingWord(int32_t encoding);

// One inline item or attachment. An inline item's name is its file name, a
// '*' and its content id; an attachment's name is its file name.
struct MailPart {
    int32_t encoding = kMailBinary;
    std::string type;
    std::string name;
    long start = -1;  // byte range [start, end) of the encoded data
    long end = -1;
};

struct MailStructure {
    int32_t text_encoding = kMailBinary;
    std::string text_type;
    long text_start = -1;  // -1 when there is no text part
    long text_end = -1;

    int32_t html_encoding = kMailBinary;
    std::string html_type;  // "text/html" when there is an HTML part
    long html_start = -1;   // -1 when there is no HTML part
    long html_end = -1;

    std::vector<MailPart> items;        // inline items, in message order
    std::vector<MailPart> attachments;  // in message order

    bool HasText() const { return text_start >= 0 && text_start < text_end; }
    bool HasHtml() const { return html_start >= 0 && html_start < html_end; }
};

// An inline item's file name (its name before the first '*') and its
// content id (after that '*'; empty when there is none).
std::string MailItemFileName(const MailPart& item);
std::string MailItemContentId(const MailPart& item);
