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

// Whether the text ends with the last line of a reply: its code followed by
// a blank (or by nothing: a bare code is a whole reply line too).
static bool ends_with_last_line(const std::string& text)
{
    if (!ends_with_crlf(text)) return false;
    size_t previous = text.size() > 2 ? text.rfind("\r\n", text.size() - 3) : std::string::npos;
    size_t start = previous == std::string::npos ? 0 : previous + 2;
    std::string line = text.substr(start, text.size() - 2 - start);
    if (line.size() >= 4) return line[3] == ' ';
    return line.size() == 3 && std::all_of(line.begin(), line.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool SmtpReadReply(MailChannel& channel, std::string& reply, size_t size, const MailProgress& progress)
{
    reply.clear();
    char buffer[1024];
    while (reply.size() + 1 < size) {
        int want = static_cast<int>(std::min(sizeof buffer, size - 1 - reply.size()));
        int received = channel.Receive(buffer, want);
        if (received <= 0) {
            progress.Report(kMailSocketError, channel.LastErrorText());
            return false;
        }
        reply.append(buffer, static_cast<size_t>(received));
        if (ends_with_last_line(reply)) break;
    }
    progress.Report(kMailReply, reply);
    return ends_with_crlf(reply);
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
