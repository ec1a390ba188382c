// Writes a message: the header block of a Mail, then its MIME body built
// from the parts already stored in its content file and any new content.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "objects/media/mail/mail_structure.h"

// The header fields of a Mail; an absent text is written as the composer
// says for each field.
struct MailHeaders {
    std::optional<std::string> from, to, reply_to, subject, cc, bcc, date;
    int32_t priority = 0;
};

// New content for one composition; null where nothing new is given.
struct MailBodyChanges {
    const std::string* text = nullptr;
    const std::string* html = nullptr;
    const std::string* item = nullptr;        // file path + '*' + content id
    const std::string* attachment = nullptr;  // file path
};

// The header block (From, To, Reply-To, Cc, Bcc, Subject as one Base64
// encoded word in the system charset, Date, MIME-Version, X-Mailer,
// X-Priority), each line ending in CR LF. The blank line that ends the block
// is written by ComposeMailBody.
void ComposeMailHeaders(const MailHeaders& headers, std::FILE* file);

// Writes the body into output (after what it already holds): the stored
// parts are copied from source, where structure says they lie, and the new
// content is encoded; afterwards every range in structure refers to output.
// source and output must be different streams.
void ComposeMailBody(MailStructure& structure, std::FILE* source, std::FILE* output, const MailBodyChanges& changes);

// The charset declared for text in a code page, and for the system's own.
const char* MailCharsetForCodePage(unsigned code_page);
const char* MailCharset();

// The type registered for the path's extension (the text from its last '.'),
// else "application/octet-stream".
std::string ContentTypeByExtension(const std::string& path);

// A fresh boundary text: process id, tick count and a number that differs
// for every boundary this process makes.
std::string MakeMailBoundary();
