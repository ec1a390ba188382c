// SMTP authentication: finding the offered methods and the three exchanges.
// Commands that carry the password are reported with it masked, so event
// handlers and logs never see it.
#include <cstring>
#include <vector>

#include "objects/desktop/encryption/base64.h"
#include "objects/media/mail/hmac_md5.h"
#include "objects/media/mail/mail_file.h"
#include "objects/media/mail/smtp_client.h"

static const size_t kAuthReplySize = 1024;

// Works on the byte count and not on a terminator, so zero bytes survive, which AUTH PLAIN needs.
// The string takes the length Base64Encode returns, not the buffer size.
static std::string base64_of(const std::string& bytes)
{
    std::vector<char> text(Base64EncodedSize(bytes.size()));
    size_t length = Base64Encode(text.data(), reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return std::string(text.data(), length);
}

static std::string base64_decoded(const std::string& text)
{
    // Four Base64 characters give at most three bytes, so the text's length is enough. The extra
    // byte keeps the buffer non-empty for empty text.
    std::vector<uint8_t> bytes(text.size() + 1);
    size_t count = Base64Decode(text.c_str(), bytes.data());
    return std::string(reinterpret_cast<const char*>(bytes.data()), count);
}

// Returns the offered methods as a set of flags, or 0 when the reply has no complete AUTH line.
int SmtpAuthMethods(const std::string& reply)
{
    size_t match = std::string::npos;
    // Each pattern is 9 characters long, and the match + 9 below depends on that.
    for (const char* pattern : {"250 AUTH ", "250-AUTH ", "250 AUTH=", "250-AUTH="}) {
        match = MailFindNoCase(reply, pattern);
        if (match != std::string::npos) break;
    }
    if (match == std::string::npos) return 0;
    // The match must open a line: either at 0 or right after a CR LF.
    if (match != 0 && (match < 2 || reply.compare(match - 2, 2, "\r\n") != 0)) return 0;
    size_t end = reply.find("\r\n", match + 9);
    if (end == std::string::npos) return 0;

    int methods = 0;
    std::string list = reply.substr(match + 9, end - match - 9);
    size_t position = 0;
    // "250-AUTH LOGIN PLAIN" leaves the list "LOGIN PLAIN", which sets two flags. Unknown words
    // set none.
    while (position <= list.size()) {
        size_t blank = list.find(' ', position);
        std::string word = list.substr(position, blank == std::string::npos ? std::string::npos : blank - position);
        if (MailEqualsNoCase(word, "login")) methods |= kSmtpAuthLogin;
        if (MailEqualsNoCase(word, "plain")) methods |= kSmtpAuthPlain;
        if (MailEqualsNoCase(word, "cram-md5")) methods |= kSmtpAuthCramMd5;
        if (blank == std::string::npos) break;
        position = blank + 1;
    }
    return methods;
}

bool SmtpAuthPlain(MailChannel& channel, const std::string& user, const std::string& password,
                   const MailProgress& progress)
{
    // The layout is zero byte, user, zero byte, password; the empty part in front is the
    // authorization identity. User "u" and password "p" give 4 bytes. The zeros are added as
    // characters, since a C string literal would end at them.
    std::string credentials = std::string(1, '\0') + user + '\0' + password;
    std::string reply;
    return MailCommand(channel, "AUTH PLAIN " + base64_of(credentials) + "\r\n", reply, 2048, 200, progress,
                       "AUTH PLAIN ********\r\n");
}

bool SmtpAuthLogin(MailChannel& channel, const std::string& user, const std::string& password,
                   const MailProgress& progress)
{
    std::string reply;
    // The && chain stops at the first refusal, so the password is sent only after the server has
    // accepted the user name step.
    return MailCommand(channel, "AUTH LOGIN\r\n", reply, kAuthReplySize, 300, progress) &&
           MailCommand(channel, base64_of(user) + "\r\n", reply, kAuthReplySize, 300, progress) &&
           MailCommand(channel, base64_of(password) + "\r\n", reply, kAuthReplySize, 200, progress, "********\r\n");
}

bool SmtpAuthCramMd5(MailChannel& channel, const std::string& user, const std::string& password,
                     const MailProgress& progress)
{
    std::string reply;
    if (!MailCommand(channel, "AUTH CRAM-MD5\r\n", reply, kAuthReplySize, 300, progress)) return false;
    // The challenge follows the code and blank of "334 ". A shorter reply would make substr throw.
    if (reply.size() < 4) return false;
    std::string challenge = base64_decoded(reply.substr(4));
    // The password serves as the HMAC key and does not go over the line, so this answer is sent
    // without a mask.
    std::string answer = base64_of(user + " " + HmacMd5Hex(password, challenge));
    return MailCommand(channel, answer + "\r\n", reply, kAuthReplySize, 200, progress);
}
