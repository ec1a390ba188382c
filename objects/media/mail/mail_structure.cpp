/*
 * Gives the header word for an encoding code and splits an item's name at its first '*'.
 */
#include "objects/media/mail/mail_structure.h"

const char* MailEncodingWord(int32_t encoding)
{
    switch (encoding) {
    case kMailQuotedPrintable: return "quoted-printable";
    case kMailBase64: return "base64";
    default: return "binary";
    }
}

std::string MailItemFileName(const MailPart& item)
{
    // Without a '*', find gives npos and substr keeps the whole name.
    return item.name.substr(0, item.name.find('*'));
}

std::string MailItemContentId(const MailPart& item)
{
    size_t star = item.name.find('*');
    return star == std::string::npos ? std::string() : item.name.substr(star + 1);
}
