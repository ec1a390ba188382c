// The transport routines shared by the SMTP and POP3 clients.
#include <algorithm>

#include "objects/media/mail/smtp_client.h"

bool MailSendAll(MailChannel& channel, const char* bytes, size_t length, const MailProgress& progress)
{
    size_t offset = 0;
    while (offset < length) {
        int chunk = static_cast<int>(std::min<size_t>(length - offset, 0x10000));
        int sent = channel.Send(bytes + offset, chunk);
        if (sent <= 0) {
            progress.Report(kMailSocketError, channel.LastErrorText());
            return false;
        }
        offset += static_cast<size_t>(sent);
    }
    return true;
}

static bool ends_with_crlf(const std::string& text)
{
    return text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0;
}

// Follows the lines of a reply as its pieces arrive, so its end is found
// also when the text no longer fits the caller's buffer: the reply ends
// with a line whose code is followed by a blank (or by nothing: a bare code
// is a whole reply line too), when nothing has arrived after that line.
namespace {

class ReplyEnd {
public:
    void Feed(const char* bytes, size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            char c = bytes[i];
            if (c == '\n' && previous_cr_) {
                last_line_ = IsLastLine();
                line_start_.clear();
                line_length_ = 0;
                at_line_end_ = true;
            } else {
                if (line_start_.size() < 4) line_start_ += c;
                ++line_length_;
                at_line_end_ = false;
            }
            previous_cr_ = c == '\r';
        }
    }
    bool Reached() const { return at_line_end_ && last_line_; }

private:
    // The line just ended; its length counts the CR before the LF.
    bool IsLastLine() const
    {
        size_t length = line_length_ - 1;
        if (length >= 4) return line_start_[3] == ' ';
        return length == 3 && std::all_of(line_start_.begin(), line_start_.begin() + 3,
                                           [](char c) { return c >= '0' && c <= '9'; });
    }

    std::string line_start_;  // the first four bytes of the current line
    size_t line_length_ = 0;
    bool previous_cr_ = false;
    bool at_line_end_ = false;
    bool last_line_ = false;
};

// How much of a reply beyond the caller's buffer is read and dropped before
// the server is taken to send no end at all.
constexpr size_t kReplyOverflowLimit = 1 << 20;

}  // namespace

bool SmtpReadReply(MailChannel& channel, std::string& reply, size_t size, const MailProgress& progress)
{
    reply.clear();
    ReplyEnd end;
    size_t dropped = 0;
    char buffer[1024];
    while (!end.Reached() && dropped <= kReplyOverflowLimit) {
        // While the buffer has room, no byte past its end is asked for.
        size_t room = size - 1 - reply.size();
        int want = static_cast<int>(room > 0 ? std::min(sizeof buffer, room) : sizeof buffer);
        int received = channel.Receive(buffer, want);
        if (received <= 0) {
            progress.Report(kMailSocketError, channel.LastErrorText());
            return false;
        }
        size_t kept = std::min(room, static_cast<size_t>(received));
        reply.append(buffer, kept);
        dropped += static_cast<size_t>(received) - kept;
        end.Feed(buffer, static_cast<size_t>(received));
    }
    progress.Report(kMailReply, reply);
    return end.Reached() && ends_with_crlf(reply);
}

static int reply_code(const std::string& reply)
{
    int code = 0;
    for (size_t i = 0; i < reply.size() && i < 9 && reply[i] >= '0' && reply[i] <= '9'; ++i)
        code = code * 10 + (reply[i] - '0');
    return code;
}

bool MailCommand(MailChannel& channel, const std::string& command, std::string& reply, size_t size,
                 int expected_class, const MailProgress& progress, const char* shown)
{
    if (!MailSendAll(channel, command.data(), command.size(), progress)) return false;
    progress.Report(kMailCommand, shown ? shown : command);
    if (!SmtpReadReply(channel, reply, size, progress)) return false;
    int code = reply_code(reply);
    return code >= expected_class && code < expected_class + 100;
}
