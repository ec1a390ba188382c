#include "objects/media/mail/mail_compose.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

#include "objects/desktop/encryption/base64.h"
#include "objects/media/mail/mail_file.h"
#include "objects/media/mail/mail_system.h"
#include "objects/media/mail/quoted_printable.h"

static const char kPreamble[] = "This is a multi-part message in MIME format.\r\n\r\n";
static const size_t kBase64LineBytes = 57;  // 76 characters a line

const char* MailCharsetForCodePage(unsigned code_page)
{
    switch (code_page) {
    case 932: return "iso-2022-jp";
    case 936: return "gb2312";
    case 949: return "iso-2022-kr";
    case 950: return "big5";
    case 1250: return "iso-8859-2";
    case 1251: return "iso-8859-5";
    default: return "iso-8859-1";
    }
}

const char* MailCharset() { return MailCharsetForCodePage(MailAnsiCodePage()); }

std::string ContentTypeByExtension(const std::string& path)
{
    size_t dot = path.rfind('.');
    if (dot != std::string::npos) {
        std::string type = MailRegisteredContentType(path.substr(dot));
        if (!type.empty()) return type;
    }
    return "application/octet-stream";
}

std::string MakeMailBoundary()
{
    static std::atomic<unsigned> serial{0};
    char text[80];
    std::snprintf(text, sizeof text, "====_TARVEK_MAIL_PART_%X.%X.%X_====", MailProcessId(), MailTickCount(),
                  ++serial);
    return text;
}

static void write_text(std::FILE* file, const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), file);
}

// A header value on one line: a CR or LF inside would end the header early
// and let the value add header lines of its own.
static std::string single_line(const std::string& value)
{
    std::string line = value;
    std::replace(line.begin(), line.end(), '\r', ' ');
    std::replace(line.begin(), line.end(), '\n', ' ');
    return line;
}

static void write_header(std::FILE* file, const char* name, const std::string& value)
{
    write_text(file, std::string(name) + single_line(value) + "\r\n");
}

void ComposeMailHeaders(const MailHeaders& headers, std::FILE* file)
{
    write_header(file, "From: ", headers.from.value_or(" "));
    write_header(file, "To: ", headers.to.value_or(" "));
    if (headers.reply_to) write_header(file, "Reply-To: ", *headers.reply_to);
    if (headers.cc) write_header(file, "Cc: ", *headers.cc);
    if (headers.bcc) write_header(file, "Bcc: ", *headers.bcc);
    if (headers.subject) {
        const std::string& subject = *headers.subject;
        std::vector<char> encoded(Base64EncodedSize(subject.size()));
        Base64Encode(encoded.data(), reinterpret_cast<const uint8_t*>(subject.data()), subject.size());
        write_text(file, std::string("Subject: =?") + MailCharset() + "?B?" + encoded.data() + "?=\r\n");
    } else {
        write_text(file, "Subject: \r\n");
    }
    if (headers.date) write_header(file, "Date: ", *headers.date);
    write_text(file, "MIME-Version: 1.0\r\n");
    write_text(file, "X-Mailer: Tarvek.Zelph\r\n");
    write_text(file, "X-Priority: " + std::to_string(headers.priority) + "\r\n");
}

namespace {

// One composition: the structure being rewritten, where its stored parts
// come from and where the new body goes.
class BodyComposer {
public:
    BodyComposer(MailStructure& structure, std::FILE* source, std::FILE* output, const MailBodyChanges& changes)
        : s_(structure), source_(source), out_(output), changes_(changes), charset_(MailCharset())
    {
    }

    void Compose();

private:
    long Position() { return std::ftell(out_); }
    void Write(const std::string& text) { write_text(out_, text); }
    void Delimiter(const std::string& boundary) { Write("--" + boundary + "\r\n"); }
    void Closing(const std::string& boundary) { Write("--" + boundary + "--\r\n\r\n"); }

    void PartHeader(const char* type, const std::string* fresh, int32_t stored_encoding);
    void PartData(const std::string* fresh, int32_t& encoding, long& start, long& end, bool last_in_message);
    void TextPart();
    void AlternativeBlock();
    void RelatedInside(const std::string& outer);
    void PartList(std::vector<MailPart>& list, const std::string* fresh, bool items, const std::string& boundary);
    void NewFileData(const std::string& path, MailPart& part);

    MailStructure& s_;
    std::FILE* source_;
    std::FILE* out_;
    const MailBodyChanges& changes_;
    std::string charset_;
};

void BodyComposer::PartHeader(const char* type, const std::string* fresh, int32_t stored_encoding)
{
    Write(std::string("Content-Type: ") + type + "; charset=\"" + charset_ + "\"\r\n");
    Write(std::string("Content-Transfer-Encoding: ") +
          MailEncodingWord(fresh ? kMailQuotedPrintable : stored_encoding) + "\r\n\r\n");
}

// The data of the text or HTML part: new content quoted-printable, stored
// content copied as it is. The line break written after the data belongs to
// the delimiter line that follows, so the range is the data exactly; the
// last part of a single-part message has nothing after it.
void BodyComposer::PartData(const std::string* fresh, int32_t& encoding, long& start, long& end,
                            bool last_in_message)
{
    if (fresh) {
        start = Position();
        Write(QuotedPrintableEncode(*fresh));
        end = Position();
        encoding = kMailQuotedPrintable;
    } else if (start >= 0 && start < end) {
        long copy_start = Position();
        CopyFileRange(source_, start, end, out_);
        start = copy_start;
        end = Position();
    } else {
        start = end = -1;
    }
    if (!last_in_message) Write("\r\n");
}

void BodyComposer::TextPart()
{
    PartHeader("text/plain", changes_.text, s_.text_encoding);
    PartData(changes_.text, s_.text_encoding, s_.text_start, s_.text_end, false);
    if (s_.text_start >= 0) s_.text_type = "text/plain";
}

void BodyComposer::AlternativeBlock()
{
    std::string boundary = MakeMailBoundary();
    Write("Content-Type: multipart/alternative;\r\n\tboundary=\"" + boundary + "\"\r\n\r\n");
    Delimiter(boundary);
    TextPart();
    Delimiter(boundary);
    PartHeader("text/html", changes_.html, s_.html_encoding);
    PartData(changes_.html, s_.html_encoding, s_.html_start, s_.html_end, false);
    s_.html_type = s_.html_start >= 0 ? "text/html" : "";
    Closing(boundary);
}

// The related part inside an outer multipart: the alternative block, the
// inline items, then the attachments in the outer part.
void BodyComposer::RelatedInside(const std::string& outer)
{
    std::string related = MakeMailBoundary();
    Delimiter(outer);
    Write("Content-Type: multipart/related;\r\n\tboundary=\"" + related +
          "\";\r\n\ttype=\"multipart/alternative\"\r\n\r\n");
    Delimiter(related);
    AlternativeBlock();
    PartList(s_.items, changes_.item, true, related);
    PartList(s_.attachments, changes_.attachment, false, outer);
}

static std::string file_name_of(const std::string& path)
{
    size_t separator = path.find_last_of("\\/");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

static MailPart new_record(const std::string& given, bool item)
{
    std::string path = item ? given.substr(0, given.find('*')) : given;
    MailPart part;
    part.encoding = kMailBase64;
    part.type = ContentTypeByExtension(path);
    part.name = file_name_of(path) + given.substr(path.size());
    return part;
}

// A new file's bytes in Base64 lines of 76 characters; a file that cannot be
// opened, or is empty, gives no data. The last line break belongs to the
// delimiter line that follows.
void BodyComposer::NewFileData(const std::string& path, MailPart& part)
{
    part.start = Position();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    bool wrote = false;
    if (file) {
        uint8_t bytes[kBase64LineBytes];
        char line[Base64EncodedSize(kBase64LineBytes)];
        size_t count;
        while ((count = std::fread(bytes, 1, sizeof bytes, file)) > 0) {
            size_t length = Base64Encode(line, bytes, count);
            std::fwrite(line, 1, length, out_);
            Write("\r\n");
            wrote = true;
        }
        std::fclose(file);
    }
    if (!wrote) Write("\r\n");
    part.end = Position() - 2;
}

void BodyComposer::PartList(std::vector<MailPart>& list, const std::string* fresh, bool items,
                            const std::string& boundary)
{
    size_t fresh_index = list.size();
    if (fresh) list.push_back(new_record(*fresh, items));
    for (size_t i = 0; i < list.size(); ++i) {
        MailPart& part = list[i];
        Delimiter(boundary);
        std::string type = single_line(part.type);
        if (items) {
            size_t star = part.name.find('*');
            std::string name = single_line(part.name.substr(0, star));
            std::string id = single_line(star == std::string::npos ? part.name : part.name.substr(star + 1));
            Write("Content-Type: " + type + "; name=\"" + name + "\"\r\nContent-Transfer-Encoding: " +
                  MailEncodingWord(part.encoding) + "\r\nContent-ID: <" + id + ">\r\n\r\n");
        } else {
            std::string name = single_line(part.name);
            Write("Content-Type: " + type + "; name=\"" + name + "\"\r\nContent-Transfer-Encoding: " +
                  MailEncodingWord(part.encoding) + "\r\nContent-Disposition: attachment; filename=\"" + name +
                  "\"\r\n\r\n");
        }
        if (i == fresh_index) {
            NewFileData(items ? fresh->substr(0, fresh->find('*')) : *fresh, part);
        } else {
            long start = Position();
            CopyFileRange(source_, part.start, part.end, out_);
            part.start = start;
            part.end = Position();
            Write("\r\n");
        }
    }
    Closing(boundary);
}

void BodyComposer::Compose()
{
    bool has_text = changes_.text || s_.HasText();
    bool has_html = changes_.html || s_.HasHtml();
    bool has_items = changes_.item || !s_.items.empty();
    bool has_attachments = changes_.attachment || !s_.attachments.empty();
    // Every range must name the output: a part left out here (an empty HTML
    // part read from elsewhere) keeps no range of the source.
    if (!has_html) {
        s_.html_start = s_.html_end = -1;
        s_.html_type.clear();
    }

    if (has_attachments) {
        std::string mixed = MakeMailBoundary();
        Write("Content-Type: multipart/mixed;\r\n\tboundary=\"" + mixed + "\"\r\n\r\n");
        Write(kPreamble);
        if (!has_html && !has_items) {
            Delimiter(mixed);
            TextPart();
            PartList(s_.attachments, changes_.attachment, false, mixed);
        } else {
            RelatedInside(mixed);
        }
    } else if (has_html || has_items) {
        // Inline items need the HTML part that refers to them, so a message
        // with items but no HTML takes this form too (with an empty HTML part).
        std::string related = MakeMailBoundary();
        Write("Content-Type: multipart/related;\r\n\ttype=\"multipart/alternative\";\r\n\tboundary=\"" + related +
              "\"\r\n\r\n");
        Write(kPreamble);
        if (has_items) {
            Delimiter(related);
            AlternativeBlock();
            PartList(s_.items, changes_.item, true, related);
        } else {
            RelatedInside(related);
        }
    } else {
        // A single text part: its header ends the message header block, and
        // nothing follows its data, so reading the message back gives the
        // text exactly.
        PartHeader("text/plain", changes_.text, s_.text_encoding);
        if (has_text) {
            PartData(changes_.text, s_.text_encoding, s_.text_start, s_.text_end, true);
            s_.text_type = "text/plain";
        } else {
            s_.text_start = s_.text_end = -1;
        }
    }
}

}  // namespace

void ComposeMailBody(MailStructure& structure, std::FILE* source, std::FILE* output, const MailBodyChanges& changes)
{
    BodyComposer(structure, source, output, changes).Compose();
}
