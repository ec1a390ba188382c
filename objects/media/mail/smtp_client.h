// The blocking mail transport and the SMTP client that delivers one
// composed message file. Everything runs on the calling thread; progress,
// replies and failures reach the caller through MailProgress.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "objects/media/mail/mail_channel.h"

// Authentication methods a server offers, as bits.
enum SmtpAuthMethod { kSmtpAuthLogin = 1, kSmtpAuthPlain = 2, kSmtpAuthCramMd5 = 4 };

// The account and the envelope of one delivery (ANSI texts). Authentication
// needs both a user and a password; To, Cc and Bcc are lists separated by
// ',' or ';'.
struct SmtpEnvelope {
    std::optional<std::string> user, password;
    std::string from;
    std::optional<std::string> to, cc, bcc;
};

// Sends every byte; a failed send reports the system's message (kind 0).
bool MailSendAll(MailChannel& channel, const char* bytes, size_t length, const MailProgress& progress);

// Reads one whole reply (the last line of a multi-line reply has a blank
// after its code), storing at most size - 1 bytes; reports it (kind 1).
// A longer reply is still read to its end, its rest dropped, so the next
// reply starts clean. True when the stored text ends with CR LF.
bool SmtpReadReply(MailChannel& channel, std::string& reply, size_t size, const MailProgress& progress);

// Sends the command, reports it (kind 2; shown in place of the command when
// the command carries a secret), reads the reply into reply and answers
// whether its code lies in [expected_class, expected_class + 100).
bool MailCommand(MailChannel& channel, const std::string& command, std::string& reply, size_t size,
                 int expected_class, const MailProgress& progress, const char* shown = nullptr);

// The methods an EHLO reply offers in its AUTH line.
int SmtpAuthMethods(const std::string& ehlo_reply);

bool SmtpAuthPlain(MailChannel& channel, const std::string& user, const std::string& password,
                   const MailProgress& progress);
bool SmtpAuthLogin(MailChannel& channel, const std::string& user, const std::string& password,
                   const MailProgress& progress);
bool SmtpAuthCramMd5(MailChannel& channel, const std::string& user, const std::string& password,
                     const MailProgress& progress);

// The address of one From or recipient text: what stands inside its first
// '<' ... '>' when it has a display name ("Ann <ann@example.org>"), else the
// text up to a '>'; without the blanks around it.
std::string SmtpAddressOf(const std::string& text);

// The addresses of a recipient list separated by ',' or ';' (empty pieces
// skipped).
std::vector<std::string> SmtpRecipientAddresses(const std::string& list);

// EHLO (with authentication when offered and an account is given) or HELO,
// MAIL FROM, RCPT TO for every recipient, DATA. True when the server
// accepted everything up to DATA (refused recipients do not end it).
bool SmtpSession(MailChannel& channel, const SmtpEnvelope& envelope, const MailProgress& progress);

// The next line of the file with its CR LF (appended to a last line without
// one); answers its byte count, 0 at the end of the file.
size_t ReadMessageLine(std::FILE* file, std::string& line);

// The whole exchange on a connected channel: greeting, session, the message
// from the file's current position (dot-stuffed, Bcc header left out), the
// final dot, QUIT. True when the server accepted the message.
bool SmtpDeliver(MailChannel& channel, const SmtpEnvelope& envelope, std::FILE* message, const MailProgress& progress);

// Connects to the server and delivers; the connection is closed at the end.
bool SmtpSendMessage(const std::string& server, unsigned short port, const SmtpEnvelope& envelope, std::FILE* message,
                     const MailProgress& progress);
