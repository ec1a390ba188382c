// The SMTP dialogue and the delivery of one message file.
#include "objects/media/mail/smtp_client.h"

#include "objects/media/mail/mail_file.h"
#include "objects/media/mail/mail_socket.h"

static const size_t kSessionReplySize = 1024;
static const size_t kShortReplySize = 512;

// An address goes into a command line as it is: a line break inside would
// end the command and start another one.
static bool fits_one_line(const std::string& text)
{
    return text.find_first_of("\r\n") == std::string::npos;
}

static std::string trim_blanks(const std::string& text)
{
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Takes what stands between the angle brackets, or the whole text without them: "Ann < x >" and "
// x " both give "x". A missing closing bracket means up to the end.
std::string SmtpAddressOf(const std::string& text)
{
    size_t open = text.find('<');
    size_t from = open == std::string::npos ? 0 : open + 1;
    size_t close = text.find('>', from);
    return trim_blanks(text.substr(from, close == std::string::npos ? std::string::npos : close - from));
}

// Splits at commas and semicolons and drops blank pieces: "a, ;b" gives "a" and "b".
std::vector<std::string> SmtpRecipientAddresses(const std::string& list)
{
    std::vector<std::string> addresses;
    size_t start = 0;
    // start may equal the size after a trailing separator. That last piece is empty, and the loop
    // then ends.
    while (start <= list.size()) {
        size_t separator = list.find_first_of(",;", start);
        size_t end = separator == std::string::npos ? list.size() : separator;
        std::string address = SmtpAddressOf(list.substr(start, end - start));
        if (!address.empty()) addresses.push_back(address);
        if (separator == std::string::npos) break;
        start = separator + 1;
    }
    return addresses;
}

// Tries one method, CRAM-MD5 first because it does not send the password itself. A refusal does
// not lead to the next method. User and password must be set, which SmtpSession checks.
static bool authenticate(MailChannel& channel, int methods, const SmtpEnvelope& envelope,
                         const MailProgress& progress)
{
    const std::string& user = *envelope.user;
    const std::string& password = *envelope.password;
    if (methods & kSmtpAuthCramMd5) return SmtpAuthCramMd5(channel, user, password, progress);
    if (methods & kSmtpAuthLogin) return SmtpAuthLogin(channel, user, password, progress);
    if (methods & kSmtpAuthPlain) return SmtpAuthPlain(channel, user, password, progress);
    return true;
}

// Leads the dialogue from the hello to an accepted DATA. After true the server expects message
// lines, so the caller must go on with those and the closing dot.
bool SmtpSession(MailChannel& channel, const SmtpEnvelope& envelope, const MailProgress& progress)
{
    std::string reply;
    const std::string host = MailLocalHostName();
    // A server that refuses EHLO is greeted with HELO, and login is left out because the offered
    // methods come from the EHLO reply. Without an offer or without credentials the session goes
    // on unauthenticated.
    if (MailCommand(channel, "EHLO " + host + "\r\n", reply, kSessionReplySize, 200, progress)) {
        int methods = SmtpAuthMethods(reply);
        bool account = envelope.user && !envelope.user->empty() && envelope.password && !envelope.password->empty();
        if (methods != 0 && account && !authenticate(channel, methods, envelope, progress)) return false;
    } else if (!MailCommand(channel, "HELO " + host + "\r\n", reply, kSessionReplySize, 200, progress)) {
        return false;
    }

    if (!fits_one_line(envelope.from)) return false;
    const std::string sender = SmtpAddressOf(envelope.from);
    if (!MailCommand(channel, "MAIL FROM:<" + sender + ">\r\n", reply, kSessionReplySize, 200, progress))
        return false;
    for (const std::optional<std::string>* list : {&envelope.to, &envelope.cc, &envelope.bcc}) {
        if (!*list) continue;
        for (const std::string& address : SmtpRecipientAddresses(**list)) {
            // A refused recipient does not end the dialogue.
            if (fits_one_line(address))
                MailCommand(channel, "RCPT TO:<" + address + ">\r\n", reply, kSessionReplySize, 200, progress);
        }
    }
    // Refused recipients were passed over, so if none was accepted it is the server's answer to
    // DATA that decides.
    return MailCommand(channel, "DATA\r\n", reply, kSessionReplySize, 300, progress);
}

// Reads up to CR LF; a lone LF stays inside the line. An unfinished last line is completed, so
// "abc" at the end of the file gives 5 characters. 0 therefore means the end of the file and not a
// blank line, which gives 2.
size_t ReadMessageLine(std::FILE* file, std::string& line)
{
    line.clear();
    int c;
    while ((c = std::fgetc(file)) != EOF) {
        line += static_cast<char>(c);
        if (c == '\n' && line.size() >= 2 && line[line.size() - 2] == '\r') return line.size();
    }
    if (!line.empty()) line += "\r\n";
    return line.size();
}

// Which lines of the message go out: everything but the Bcc header (with
// its continuation lines), which would show every blind recipient to all.
class MessageLineFilter {
public:
    // Needs the lines in file order, each non-empty. The first blank line ends the header, so a
    // body line starting with "bcc:" still goes out.
    bool Sends(const std::string& line)
    {
        if (!in_header_) return true;
        if (line == "\r\n") {
            in_header_ = false;
            return true;
        }
        bool continuation = line[0] == ' ' || line[0] == '\t';
        // A continuation line leaves the flag alone and shares the fate of its header: after "Bcc:
        // x", the line " y" is held back too, and "To: z" clears the flag.
        if (!continuation) in_bcc_ = MailFindNoCase(line, "bcc:") == 0;
        return !in_bcc_;
    }

private:
    bool in_header_ = true;
    bool in_bcc_ = false;
};

static bool send_message_lines(MailChannel& channel, std::FILE* message, const MailProgress& progress)
{
    MessageLineFilter filter;
    std::string line;
    while (size_t length = ReadMessageLine(message, line)) {
        if (!filter.Sends(line)) continue;
        // A line with a single dot ends the message in SMTP, so a leading dot is doubled and the
        // server removes the extra one. The length reported below is the one before doubling.
        if (line[0] == '.') line.insert(0, 1, '.');
        if (!MailSendAll(channel, line.data(), line.size(), progress)) return false;
        // A 0 from the handler cancels the transfer. The closing dot is then not sent, so the
        // server does not get a finished message.
        if (progress.Report(kMailTransferred, std::to_string(length)) == 0) return false;
    }
    return true;
}

// Reads the message from the file's current position, so the caller must have set it to the start.
bool SmtpDeliver(MailChannel& channel, const SmtpEnvelope& envelope, std::FILE* message, const MailProgress& progress)
{
    std::string reply;
    SmtpReadReply(channel, reply, kShortReplySize, progress);  // the greeting; its outcome does not matter
    if (!SmtpSession(channel, envelope, progress)) return false;
    if (!send_message_lines(channel, message, progress)) return false;
    // The reply to the closing dot decides whether the message counts as sent. A failed QUIT
    // afterwards changes nothing.
    if (!MailCommand(channel, ".\r\n", reply, kShortReplySize, 200, progress)) return false;
    MailCommand(channel, "QUIT\r\n", reply, kShortReplySize, 200, progress);
    return true;
}

bool SmtpSendMessage(const std::string& server, unsigned short port, const SmtpEnvelope& envelope, std::FILE* message,
                     const MailProgress& progress)
{
    // The channel belongs to this call and is released on return, whatever the outcome.
    // MailConnect gets no progress object, so a failure is reported here.
    std::unique_ptr<MailChannel> channel = MailConnect(server, port);
    if (!channel) {
        progress.Report(kMailSocketError, "can't connect to the smtp server");
        return false;
    }
    return SmtpDeliver(*channel, envelope, message, progress);
}
