// The POP3 dialogue over a byte channel: login, single-line and multi-line
// replies, message retrieval into a file with the dot-stuffing removed, and
// the parsing of LIST and UIDL answers. Nothing here keeps POP3 state; the
// caller sends the commands in the order the server expects.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "objects/media/mail/mail_channel.h"

// Reply buffer sizes: plain replies, replies to a numbered LIST or UIDL,
// and the first size of a multi-line reply (which grows as needed).
constexpr size_t kPop3ReplySize = 512;
constexpr size_t kPop3NumberedReplySize = 520;
constexpr size_t kPop3MultiLineSize = 520;

// Whether a reply is positive: it begins with "+OK".
bool Pop3IsPositive(const std::string& reply);

// Reads the greeting (its content is not examined), then logs in with USER
// and PASS when both a user name and a password are given. A negative reply
// raises no event; a user name or password holding a line break is refused
// before anything is sent.
bool Pop3Authenticate(MailChannel& channel, const std::optional<std::string>& user,
                      const std::optional<std::string>& password, const MailProgress& progress);

// Connects and authenticates; null when either fails.
std::unique_ptr<MailChannel> Pop3Login(const std::string& server, unsigned short port,
                                       const std::optional<std::string>& user,
                                       const std::optional<std::string>& password, const MailProgress& progress);

// Receives until the text ends with CR LF, storing at most size - 1 bytes.
// True when it does; a failed receive or a closed connection reports kind 0.
bool Pop3ReadLine(MailChannel& channel, std::string& reply, size_t size, const MailProgress& progress);

// The most a multi-line reply (a LIST or UIDL answer) may hold.
constexpr size_t kPop3MultiLineLimit = 16 << 20;

enum class Pop3Reply { kComplete, kFailed, kTooLong };

// Receives a whole multi-line reply: one that does not begin with "+OK"
// ends with its first CR LF, a positive one with CR LF "." CR LF. A failed
// receive or a closed connection reports kind 0 (kFailed); a reply that
// grows past kPop3MultiLineLimit is refused with its status line as kind 1
// (kTooLong: the rest of it is still on its way, so the connection is of
// no further use).
Pop3Reply Pop3ReadMultiLine(MailChannel& channel, std::string& reply, const MailProgress& progress);

enum class Pop3Transfer { kStored, kFailed, kCancelled };

// Reads the status line and, when it is positive, stores the message that
// follows in the file (at its current position) without the dot-stuffing
// and without the terminating line. After every received piece but the
// first the handler gets kind 3 with the length stored so far; an answer of 0
// cancels the transfer (the caller then drops the connection).
// Without a file the message is read and dropped.
Pop3Transfer Pop3RetrieveToFile(MailChannel& channel, std::FILE* file, const MailProgress& progress);

// One line of a LIST or UIDL answer: the message number and the word after
// it (the size or the unique id).
struct Pop3ListEntry {
    long number;
    std::string word;
};

// The entries of a multi-line LIST or UIDL answer: the status line and the
// terminating "." are skipped, and so is every line that is not a number
// followed by a word.
std::vector<Pop3ListEntry> Pop3ParseList(const std::string& reply);

// The entries that can name a message of the session: numbers from 1 up
// to the session's message count, which is the number of entries listed
// plus the messages deleted in this session (they keep their numbers but
// are no longer listed). Others are dropped.
std::vector<Pop3ListEntry> Pop3SessionEntries(std::vector<Pop3ListEntry> entries, long deleted);

// A number at the start of text after optional blanks (as "%d" reads it);
// false when there is none.
bool Pop3ParseNumber(const std::string& text, size_t& position, long& number);
