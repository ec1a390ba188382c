// Reads the MIME structure of a message file: where its text, HTML, inline
// items and attachments lie. The parser places what it can and ignores the
// rest (a multipart part without a boundary, a part without the blank line
// after its headers, nesting deeper than kMailMaxNesting).
#pragma once

#include <cstdio>
#include <string>

#include "objects/media/mail/mail_structure.h"

constexpr int kMailMaxNesting = 32;

MailStructure ParseMailStructure(std::FILE* file);

// The decoded bytes of the range [start, end): unchanged, quoted-printable
// or Base64 by the encoding code.
std::string DecodeMailPart(std::FILE* file, long start, long end, int32_t encoding);
