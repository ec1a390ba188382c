// Any bytes as a message file: the parser places its parts inside the file,
// every part decodes, the header texts decode, and the body composed again
// from the parsed parts parses back to the same parts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "objects/media/mail/mail_compose.h"
#include "objects/media/mail/mail_file.h"
#include "objects/media/mail/mail_headers.h"
#include "objects/media/mail/mail_parse.h"
#include "objects/media/mail/quoted_printable.h"

static void check_range(long start, long end, long length)
{
    if (start == -1 && end == -1) return;
    if (start < 0 || end < start || end > length) std::abort();
}

static void check_structure(std::FILE* file, const MailStructure& s, long length)
{
    check_range(s.text_start, s.text_end, length);
    check_range(s.html_start, s.html_end, length);
    DecodeMailPart(file, s.text_start, s.text_end, s.text_encoding);
    DecodeMailPart(file, s.html_start, s.html_end, s.html_encoding);
    for (const auto* list : {&s.items, &s.attachments})
        for (const MailPart& part : *list) {
            check_range(part.start, part.end, length);
            DecodeMailPart(file, part.start, part.end, part.encoding);
        }
}

// Types and names are written back on one line each; one that held line
// breaks or other controls, or a header name (header names are found
// anywhere in a header block), may read back as something else.
static bool has_unwritable_text(const MailStructure& s)
{
    for (const auto* list : {&s.items, &s.attachments})
        for (const MailPart& part : *list)
            for (const std::string* text : {&part.type, &part.name})
                for (char c : *text)
                    if (static_cast<unsigned char>(c) < 0x20 || c == ':') return true;
    return false;
}

static std::string decoded(std::FILE* file, const MailPart& part)
{
    return DecodeMailPart(file, part.start, part.end, part.encoding);
}

static std::string decoded_text(std::FILE* file, const MailStructure& s)
{
    return DecodeMailPart(file, s.text_start, s.text_end, s.text_encoding);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::FILE* file = std::tmpfile();
    if (!file) return 0;
    std::fwrite(data, 1, size, file);
    long length = static_cast<long>(size);

    MailStructure s = ParseMailStructure(file);
    check_structure(file, s, length);
    for (const char* name : {"From: ", "Subject: ", "To: "}) {
        long block_end = FindInFile(file, 0, "\r\n\r\n", true);
        if (auto value = MailHeaderValue(file, name, 0, block_end)) DecodeHeaderText(*value);
    }

    // The composed body starts with its own Content-Type header, so it reads
    // back as a message of its own.
    std::FILE* body = std::tmpfile();
    if (body) {
        MailStructure composed = s;
        ComposeMailBody(composed, file, body, MailBodyChanges{});
        long body_length = MailFileLength(body);
        check_structure(body, composed, body_length);
        MailStructure again = ParseMailStructure(body);
        if (!has_unwritable_text(s)) {
            if (again.items.size() != s.items.size() || again.attachments.size() != s.attachments.size()) std::abort();
            if (decoded_text(body, again) != decoded_text(file, s)) std::abort();
            for (size_t i = 0; i < s.attachments.size(); ++i)
                if (decoded(body, again.attachments[i]) != decoded(file, s.attachments[i])) std::abort();
        }
        std::fclose(body);
    }
    std::fclose(file);
    return 0;
}
