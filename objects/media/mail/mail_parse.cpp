#include "objects/media/mail/mail_parse.h"

#include <vector>

#include "objects/desktop/encryption/base64.h"
#include "objects/media/mail/mail_file.h"
#include "objects/media/mail/mail_headers.h"
#include "objects/media/mail/quoted_printable.h"

namespace {

class StructureParser {
public:
    explicit StructureParser(std::FILE* file) : file_(file) {}

    MailStructure Parse()
    {
        length_ = MailFileLength(file_);
        if (length_ > 0) ParsePart(0, length_, 0);
        return std::move(s_);
    }

private:
    void ParsePart(long a, long b, int depth);
    void ParseMultipart(long a, long b, long c, int depth);
    void ParseLeaf(long a, long b, long c);
    void AddAttachment(const std::string& type, std::optional<std::string> name, int32_t encoding, long a, long b,
                       long c);
    long FindClosing(const std::string& closing, long from, long limit);

    std::FILE* file_;
    long length_ = 0;
    MailStructure s_;
};

int32_t encoding_code(const std::optional<std::string>& word)
{
    if (word && MailEqualsNoCase(*word, "quoted-printable")) return kMailQuotedPrintable;
    if (word && MailEqualsNoCase(*word, "base64")) return kMailBase64;
    return kMailBinary;
}

bool starts_with_no_case(const std::string& text, const char* prefix)
{
    return MailFindNoCase(text, prefix) == 0;
}

// The part [a, b): its header block ends with the first blank line at or
// after a, and its data [c, b) follows. Every range recorded lies inside
// [a, b), which lies inside the file.
void StructureParser::ParsePart(long a, long b, int depth)
{
    if (depth > kMailMaxNesting || a < 0 || a > b || b > length_) return;
    // A part without header fields starts with its blank line.
    long c = a + 2;
    if (ReadFileRange(file_, a, a + 2) != "\r\n") {
        long blank = FindInFile(file_, a, "\r\n\r\n", true, b);
        if (blank < 0) return;
        c = blank + 4;
    }
    if (c > b) return;
    std::optional<std::string> type = MailHeaderSimpleValue(file_, "Content-Type: ", a, c);
    if (type && MailEqualsNoCase(type->substr(0, type->find('/')), "multipart"))
        ParseMultipart(a, b, c, depth);
    else
        ParseLeaf(a, b, c);
}

// The closing line "--" boundary "--" (after the line break that belongs to
// it) ends the multipart when the line ends there or the file does.
long StructureParser::FindClosing(const std::string& closing, long from, long limit)
{
    for (long at = FindInFile(file_, from, closing, false, limit); at >= 0;
         at = FindInFile(file_, at + 1, closing, false, limit)) {
        long after = at + static_cast<long>(closing.size());
        if (after == length_ || ReadFileRange(file_, after, after + 2) == "\r\n") return at;
    }
    return -1;
}

// Every part between the delimiter lines of the boundary, up to the closing
// line; the data before the first delimiter and after the closing line is
// not looked at. The line break before a delimiter line belongs to the
// delimiter, so a part's data ends right before it.
void StructureParser::ParseMultipart(long a, long b, long c, int depth)
{
    std::optional<std::string> boundary = MailHeaderParameter(file_, "boundary", "Content-Type: ", a, c);
    if (!boundary) return;
    const std::string delimiter = "\r\n--" + *boundary + "\r\n";
    const std::string closing = "\r\n--" + *boundary + "--";
    const long delimiter_length = static_cast<long>(delimiter.size());

    long e = FindInFile(file_, c - 2, delimiter, false, b);
    while (e > 0 && e < b) {
        long next = FindInFile(file_, e + 1, delimiter, false, b);
        long end = FindClosing(closing, e + 1, next < 0 ? b : next);
        bool last = end >= 0;
        if (!last) end = next;
        if (end < 0) break;
        // Delimiter lines that share their line break leave no part between them.
        if (end >= e + delimiter_length) ParsePart(e + delimiter_length, end, depth + 1);
        if (last) break;
        e = next;
    }
}

void StructureParser::AddAttachment(const std::string& type, std::optional<std::string> name, int32_t encoding,
                                    long a, long b, long c)
{
    if (!name) name = MailHeaderParameter(file_, "filename", "Content-Disposition: ", a, c);
    MailPart part;
    part.encoding = encoding;
    part.type = type.empty() ? "application/octet-stream" : type;
    part.name = name ? *name : "attachment " + std::to_string(s_.attachments.size() + 1);
    part.start = c;
    part.end = b;
    s_.attachments.push_back(std::move(part));
}

void StructureParser::ParseLeaf(long a, long b, long c)
{
    std::string type = MailHeaderSimpleValue(file_, "Content-Type: ", a, c).value_or("");
    // A part without a Content-Type is plain text.
    bool is_text = type.empty() || starts_with_no_case(type, "text/");
    std::optional<std::string> disposition = MailHeaderSimpleValue(file_, "Content-Disposition: ", a, c);
    std::optional<std::string> name = MailHeaderParameter(file_, "name", "Content-type: ", a, c);
    int32_t encoding = encoding_code(MailHeaderValue(file_, "Content-Transfer-Encoding: ", a, c));
    bool has_html = s_.html_start >= 0;

    if (disposition && MailEqualsNoCase(*disposition, "attachment")) {
        AddAttachment(type, name, encoding, a, b, c);
    } else if (MailEqualsNoCase(type, "text/html") && !has_html) {
        s_.html_start = c;
        s_.html_end = b;
        s_.html_encoding = encoding;
        s_.html_type = "text/html";
    } else if (is_text && s_.text_start < 0 && !(name && has_html)) {
        s_.text_start = c;
        s_.text_end = b;
        s_.text_encoding = encoding;
        s_.text_type = type.empty() ? "text/plain" : type;
    } else if (name && has_html) {
        MailPart item;
        item.encoding = encoding;
        item.type = type.empty() ? "application/octet-stream" : type;
        item.name = *name;
        if (std::optional<std::string> id = MailHeaderValue(file_, "Content-ID: ", a, c)) {
            size_t open = id->find('<');
            std::string cut = open == std::string::npos ? *id : id->substr(open + 1);
            size_t close = cut.rfind('>');
            item.name += "*" + cut.substr(0, close);
        }
        item.start = c;
        item.end = b;
        s_.items.push_back(std::move(item));
    } else {
        AddAttachment(type, name, encoding, a, b, c);
    }
}

}  // namespace

MailStructure ParseMailStructure(std::FILE* file)
{
    return StructureParser(file).Parse();
}

std::string DecodeMailPart(std::FILE* file, long start, long end, int32_t encoding)
{
    std::string data = ReadFileRange(file, start, end);
    if (encoding == kMailQuotedPrintable) return QuotedPrintableDecode(data);
    if (encoding != kMailBase64) return data;
    std::vector<uint8_t> bytes(data.size() + 1);
    size_t count = Base64Decode(data.c_str(), bytes.data());
    return std::string(reinterpret_cast<const char*>(bytes.data()), count);
}
