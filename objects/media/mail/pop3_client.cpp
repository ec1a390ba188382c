/*
 * Carries POP3 exchanges over a MailChannel, from connecting and logging in to listing and
 * retrieving messages. Pop3Login opens the channel and passes it to Pop3Authenticate; after that
 * the caller sends its own commands and picks the reader that fits the answer. Listing text goes
 * through Pop3ParseList and then Pop3SessionEntries. The functions share no state but the channel,
 * so a reply must be read to its end before the next command, or its remains would be taken for
 * the next answer.
 */
#include "objects/media/mail/pop3_client.h"

#include <algorithm>
#include <cctype>
#include <climits>

#include "objects/media/mail/mail_socket.h"
#include "objects/media/mail/smtp_client.h"

namespace {

constexpr size_t kPop3PieceSize = 512;

bool ends_with(const std::string& text, const char* tail)
{
    size_t n = std::char_traits<char>::length(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

bool has_line_break(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

bool multi_line_complete(const std::string& reply)
{
    // The shortest positive reply, "+OK" with CR LF, has 5 bytes. An empty list is "+OK\r\n.\r\n":
    // the CR LF of the status line also serves as the one before the dot.
    if (reply.size() < 5 || !ends_with(reply, "\r\n")) return false;
    return !Pop3IsPositive(reply) || ends_with(reply, "\r\n.\r\n");
}

// A command and its single-line reply, which must be positive.
bool command_accepted(MailChannel& channel, const std::string& command, const MailProgress& progress)
{
    // Sent without reporting kMailCommand, unlike MailCommand, so the PASS line with its password
    // does not reach the progress handler.
    if (!MailSendAll(channel, command.data(), command.size(), progress)) return false;
    std::string reply;
    return Pop3ReadLine(channel, reply, kPop3ReplySize, progress) && Pop3IsPositive(reply);
}

// Turns the data of a retrieved message back into its text: a line that
// begins with '.' loses that dot, and the line "." ends the message. Lines
// end with CR LF. Works byte by byte, so pieces may split anywhere.
class DotUnstuffer {
public:
    // Appends the message bytes of the piece to out; true once the
    // terminating line has been read (anything after it is ignored).
    bool Feed(const char* piece, size_t count, std::string& out)
    {
        // For example "..a\r\n.\r\n" yields ".a\r\n": the first dot is held in kDot and dropped,
        // the second is written as data, and the dot after the CR LF leads through kDot and kDotCr
        // to the end.
        for (size_t i = 0; i < count; ++i) {
            char c = piece[i];
            if (state_ == kLineStart && c == '.') {
                state_ = kDot;
                continue;
            }
            if (state_ == kDot) {
                if (c == '\r') {
                    state_ = kDotCr;
                    continue;
                }
                state_ = kInLine;  // the dot was stuffing: dropped
            } else if (state_ == kDotCr) {
                if (c == '\n') return true;
                // The CR held back was not part of a terminating line, so it is written before c.
                // The dot stays dropped.
                out.push_back('\r');
                state_ = kCr;
            }
            out.push_back(c);
            if (c == '\r') state_ = kCr;
            else state_ = c == '\n' && state_ == kCr ? kLineStart : kInLine;
        }
        return false;
    }

private:
    // In kDot a leading dot has been read but not written; in kDotCr the CR after it is held back
    // as well. The state outlives each Feed call, so a terminator split over two pieces is still
    // found.
    enum State { kLineStart, kInLine, kCr, kDot, kDotCr };
    State state_ = kLineStart;
};

// Without a file the bytes are dropped.
bool store(std::FILE* file, const std::string& bytes)
{
    return !file || bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

}  // namespace

bool Pop3IsPositive(const std::string& reply) { return reply.compare(0, 3, "+OK") == 0; }

bool Pop3ReadLine(MailChannel& channel, std::string& reply, size_t size, const MailProgress& progress)
{
    reply.clear();
    char buffer[kPop3MultiLineSize];
    while (reply.size() + 1 < size) {
        // Capped so that reply never holds more than size - 1 bytes: with size 512 and 500 bytes
        // stored, 11 are asked for.
        int want = static_cast<int>(std::min(sizeof buffer, size - 1 - reply.size()));
        int received = channel.Receive(buffer, want);
        if (received <= 0) {
            progress.Report(kMailSocketError, channel.LastErrorText());
            return false;
        }
        reply.append(buffer, static_cast<size_t>(received));
        if (ends_with(reply, "\r\n")) return true;
    }
    return ends_with(reply, "\r\n");
}

Pop3Reply Pop3ReadMultiLine(MailChannel& channel, std::string& reply, const MailProgress& progress)
{
    reply.clear();
    reply.reserve(kPop3MultiLineSize);
    char buffer[4096];
    while (!multi_line_complete(reply)) {
        // Tested before each receive and only while the reply is incomplete, so the text can pass
        // the limit by up to 4095 bytes, and a reply completed by that last piece is still
        // accepted.
        if (reply.size() >= kPop3MultiLineLimit) {
            size_t line_end = reply.find("\r\n");
            // Only the status line goes to the handler, with its CR LF and cut to 511 bytes, not
            // the megabytes gathered after it.
            size_t status_length = line_end == std::string::npos ? reply.size() : line_end + 2;
            progress.Report(kMailReply, reply.substr(0, std::min(status_length, kPop3ReplySize - 1)));
            return Pop3Reply::kTooLong;
        }
        int received = channel.Receive(buffer, static_cast<int>(sizeof buffer));
        if (received <= 0) {
            progress.Report(kMailSocketError, channel.LastErrorText());
            return Pop3Reply::kFailed;
        }
        reply.append(buffer, static_cast<size_t>(received));
    }
    return Pop3Reply::kComplete;
}

bool Pop3Authenticate(MailChannel& channel, const std::optional<std::string>& user,
                      const std::optional<std::string>& password, const MailProgress& progress)
{
    std::string greeting;
    // The greeting must be read even when no login follows, or it would be taken for the reply to
    // the first command. The empty MailProgress keeps a failure here from the caller's handler.
    if (!Pop3ReadLine(channel, greeting, kPop3ReplySize, MailProgress{})) return false;
    if (!user || !password) return true;
    // A line break would end the command early and start another one.
    if (has_line_break(*user) || has_line_break(*password)) return false;
    if (!command_accepted(channel, "USER " + *user + "\r\n", progress)) return false;
    std::string pass = "PASS " + *password + "\r\n";
    bool accepted = command_accepted(channel, pass, progress);
    std::fill(pass.begin(), pass.end(), '\0');
    return accepted;
}

std::unique_ptr<MailChannel> Pop3Login(const std::string& server, unsigned short port,
                                       const std::optional<std::string>& user,
                                       const std::optional<std::string>& password, const MailProgress& progress)
{
    std::unique_ptr<MailChannel> channel = MailConnect(server, port);
    // Resetting destroys the channel, so a refused login leaves no connection behind.
    if (channel && !Pop3Authenticate(*channel, user, password, progress)) channel.reset();
    return channel;
}

Pop3Transfer Pop3RetrieveToFile(MailChannel& channel, std::FILE* file, const MailProgress& progress)
{
    char buffer[kPop3MultiLineSize];
    std::string status;
    size_t line_end;
    while ((line_end = status.find("\r\n")) == std::string::npos) {
        if (status.size() >= kPop3MultiLineSize) {
            progress.Report(kMailReply, status);
            return Pop3Transfer::kFailed;
        }
        // Asking only for the space left keeps status within kPop3MultiLineSize bytes. The piece
        // may already hold the start of the message.
        int received = channel.Receive(buffer, static_cast<int>(kPop3MultiLineSize - status.size()));
        if (received <= 0) {
            progress.Report(kMailSocketError, channel.LastErrorText());
            return Pop3Transfer::kFailed;
        }
        status.append(buffer, static_cast<size_t>(received));
    }
    if (!Pop3IsPositive(status)) {
        progress.Report(kMailReply, status);
        return Pop3Transfer::kFailed;
    }

    DotUnstuffer unstuffer;
    std::string message;
    // Whatever came after the status line belongs to the message. With "+OK 120\r\nSubj", line_end
    // is 7, so the 4 bytes from index 9 are fed. A short message may already be complete here.
    bool complete = unstuffer.Feed(status.data() + line_end + 2, status.size() - line_end - 2, message);
    if (!store(file, message)) return Pop3Transfer::kFailed;
    long length = static_cast<long>(message.size());  // the stored length
    while (!complete) {
        int received = channel.Receive(buffer, static_cast<int>(kPop3PieceSize));
        if (received <= 0) {
            progress.Report(kMailSocketError, channel.LastErrorText());
            return Pop3Transfer::kFailed;
        }
        message.clear();
        complete = unstuffer.Feed(buffer, static_cast<size_t>(received), message);
        if (!store(file, message)) return Pop3Transfer::kFailed;
        length += static_cast<long>(message.size());
        // The piece holding the terminator is not reported, so a message that has fully arrived
        // can no longer be cancelled.
        if (complete) break;
        if (progress.Report(kMailTransferred, std::to_string(length)) == 0) return Pop3Transfer::kCancelled;
    }
    // Flushing brings out write errors still hidden by the stream's buffer before the message
    // counts as stored.
    return !file || std::fflush(file) == 0 ? Pop3Transfer::kStored : Pop3Transfer::kFailed;
}

bool Pop3ParseNumber(const std::string& text, size_t& position, long& number)
{
    // Works on a copy of position, so a failed parse leaves both position and number as they were.
    // "12 345" from 0 gives 12 and moves position to 2.
    size_t i = position;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    size_t digits_start = i;
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Checked after each digit, so value cannot overflow long long however long the run of
        // digits is.
        if (value > INT_MAX) return false;  // more than a message number or size can be
    }
    if (i == digits_start) return false;
    number = static_cast<long>(negative ? -value : value);
    position = i;
    return true;
}

std::vector<Pop3ListEntry> Pop3ParseList(const std::string& reply)
{
    std::vector<Pop3ListEntry> entries;
    size_t start = 0;
    // CR and LF each end a piece, so a CR LF adds an empty piece, which the number parser rejects.
    // At the end of the text start becomes size + 1 and the loop stops.
    while (start <= reply.size()) {
        size_t end = reply.find_first_of("\r\n", start);
        if (end == std::string::npos) end = reply.size();
        std::string piece = reply.substr(start, end - start);
        start = end + 1;
        if (piece == "." || piece.find("+OK") != std::string::npos) continue;
        size_t position = 0;
        long number;
        if (!Pop3ParseNumber(piece, position, number)) continue;
        while (position < piece.size() && std::isspace(static_cast<unsigned char>(piece[position]))) ++position;
        size_t word_end = position;
        while (word_end < piece.size() && !std::isspace(static_cast<unsigned char>(piece[word_end]))) ++word_end;
        if (word_end == position) continue;
        entries.push_back(Pop3ListEntry{number, piece.substr(position, word_end - position)});
    }
    return entries;
}

std::vector<Pop3ListEntry> Pop3SessionEntries(std::vector<Pop3ListEntry> entries, long deleted)
{
    // With 3 entries listed and 2 messages deleted, count is 5: an entry numbered 5 stays and one
    // numbered 6 goes. A negative deleted counts as 0. The count must be taken before the erase
    // shrinks entries.
    const long count = static_cast<long>(entries.size()) + std::max(deleted, 0L);
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [count](const Pop3ListEntry& entry) { return entry.number < 1 || entry.number > count; }),
                  entries.end());
    return entries;
}
