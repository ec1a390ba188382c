// The SMTP dialogue against scripted server replies.
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "objects/media/mail/hmac_md5.h"
#include "objects/media/mail/mail_socket.h"
#include "objects/media/mail/smtp_client.h"
#include "objects/media/mail/tests/mail_test_files.h"
#include "objects/media/mail/tests/scripted_channel.h"

namespace {

// Plays the client's side of SMTP against a ScriptedChannel and compares every byte sent with the
// dialogue expected. SmtpDeliver is tested from the greeting to QUIT, while the SmtpSession tests
// start at EHLO and end with the answer to DATA, so their scripts hold neither a greeting nor a
// message. Replies are handed out strictly in order, so a script needs one for each command the
// client is expected to send. The helpers beneath the dialogue, which read replies, addresses,
// AUTH lines and message lines and compute HMAC-MD5, are checked on their own.
const std::string kHost = MailLocalHostName();
const char kGreeting[] = "220 mail.example.org ESMTP\r\n";
const char kOk[] = "250 OK\r\n";

// Holds the cases that sending has to treat specially: a folded bcc field in lower case, body
// lines that start with a dot, a body line that looks like a Bcc field, and a last line without CR
// LF.
const char kMessage[] =
    "From: ann@example.org\r\n"
    "To: Bob <bob@example.org>\r\n"
    "bcc: hidden@example.org,\r\n"
    "\tsecond@example.org\r\n"
    "Subject: hi\r\n"
    "\r\n"
    "first line\r\n"
    ".\r\n"
    ".leading dot\r\n"
    "Bcc: stays in the body";

// Leaves the account, cc and bcc unset, so a dialogue built from it alone does not authenticate
// and has only the recipients in to.
SmtpEnvelope envelope_for(const char* to)
{
    SmtpEnvelope envelope;
    envelope.from = "ann@example.org";
    envelope.to = to;
    return envelope;
}

}  // namespace

TEST(SmtpDeliver, SendsTheWholeDialogueWithLoginAuthentication)
{
    // After the login come four OK replies, one for MAIL FROM and three for the recipients, one
    // from to and two from bcc.
    ScriptedChannel server({kGreeting,
                            "250-mail.example.org\r\n250-AUTH LOGIN PLAIN\r\n250 AUTH=LOGIN PLAIN\r\n",
                            "334 VXNlcm5hbWU6\r\n", "334 UGFzc3dvcmQ6\r\n", "235 accepted\r\n", kOk, kOk, kOk, kOk,
                            "354 go ahead\r\n", "250 queued\r\n", "221 bye\r\n"});
    SmtpEnvelope envelope = envelope_for("Bob <bob@example.org>");
    envelope.user = "ann";
    envelope.password = "s3cret";
    envelope.bcc = "hidden@example.org, second@example.org";
    TempStream message(kMessage);
    std::rewind(message.get());
    Recorder recorder;

    ASSERT_TRUE(SmtpDeliver(server, envelope, message.get(), recorder.Progress()));
    // The bcc field is dropped together with its continuation line, yet its addresses still get
    // RCPT TO from the envelope. Lines starting with a dot gain a second one, so that the body's
    // lone dot does not end the message early, and the last line is given its missing CR LF.
    EXPECT_EQ(server.sent, "EHLO " + kHost + "\r\n"
                           "AUTH LOGIN\r\n"
                           "YW5u\r\n"
                           "czNjcmV0\r\n"
                           "MAIL FROM:<ann@example.org>\r\n"
                           "RCPT TO:<bob@example.org>\r\n"
                           "RCPT TO:<hidden@example.org>\r\n"
                           "RCPT TO:<second@example.org>\r\n"
                           "DATA\r\n"
                           "From: ann@example.org\r\n"
                           "To: Bob <bob@example.org>\r\n"
                           "Subject: hi\r\n"
                           "\r\n"
                           "first line\r\n"
                           "..\r\n"
                           "..leading dot\r\n"
                           "Bcc: stays in the body\r\n"
                           ".\r\n"
                           "QUIT\r\n");
    // The password line is reported masked.
    std::vector<std::string> commands = recorder.Texts(kMailCommand);
    // The commands in order are EHLO, AUTH LOGIN, the user name and the password, which puts the
    // password at index 3.
    ASSERT_GE(commands.size(), 4u);
    EXPECT_EQ(commands[3], "********\r\n");
    for (const auto& event : recorder.events) EXPECT_EQ(event.second.find("czNjcmV0"), std::string::npos);
    EXPECT_EQ(recorder.Texts(kMailReply).front(), kGreeting);
    // Each number is the length of one message line, not a running total as in the POP3 transfer.
    // The added dot is not counted, so ".\r\n" gives 3, but the CR LF added to the last line is:
    // 22 + 2 = 24. The dropped bcc lines raise no report.
    EXPECT_EQ(recorder.Texts(kMailTransferred),
              (std::vector<std::string>{"23", "27", "13", "2", "12", "3", "14", "24"}));
}

TEST(SmtpSessionTest, AuthenticatesOnlyWithAnAccountAndAfterEhlo)
{
    const char kEhlo[] = "250-mail.example.org\r\n250-AUTH LOGIN PLAIN\r\n250 AUTH=LOGIN PLAIN\r\n";
    struct Case {
        const char* name;
        const char* ehlo_reply;
        bool with_account;
        std::string expected;
    };
    // An account does not force authentication. When EHLO is refused or offers no method, the
    // session goes on to MAIL FROM without logging in.
    const Case cases[] = {
        {"no user", kEhlo, false, "EHLO " + kHost + "\r\nMAIL FROM:<ann@example.org>\r\n"},
        {"EHLO refused", "502 not here\r\n", true,
         "EHLO " + kHost + "\r\nHELO " + kHost + "\r\nMAIL FROM:<ann@example.org>\r\n"},
        {"nothing offered", "250 mail.example.org\r\n", true, "EHLO " + kHost + "\r\nMAIL FROM:<ann@example.org>\r\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> replies{c.ehlo_reply};
        // A refused EHLO is followed by HELO, which takes one more reply; without it every later
        // reply would answer the wrong command.
        if (c.ehlo_reply[0] != '2') replies.push_back(kOk);  // HELO
        for (const char* reply : {kOk, kOk, "354 go\r\n"}) replies.push_back(reply);
        ScriptedChannel server(replies);
        SmtpEnvelope envelope = envelope_for("bob@example.org");
        if (c.with_account) {
            envelope.user = "ann";
            envelope.password = "pw";
        }
        EXPECT_TRUE(SmtpSession(server, envelope, MailProgress{})) << c.name;
        EXPECT_EQ(server.sent, c.expected + "RCPT TO:<bob@example.org>\r\nDATA\r\n") << c.name;
    }
}

TEST(SmtpSessionTest, PlainAuthenticationIsNeverReportedInTheClear)
{
    ScriptedChannel server({"250-x\r\n250 AUTH PLAIN\r\n", "235 ok\r\n", kOk, kOk, "354 go\r\n"});
    SmtpEnvelope envelope = envelope_for("bob@example.org");
    envelope.user = "ann";
    envelope.password = "pw";
    Recorder recorder;
    EXPECT_TRUE(SmtpSession(server, envelope, recorder.Progress()));
    EXPECT_NE(server.sent.find("AUTH PLAIN AGFubgBwdw==\r\n"), std::string::npos);
    // PLAIN puts the credentials on the command line itself, so the report keeps the method name
    // and masks only the rest.
    EXPECT_EQ(recorder.Texts(kMailCommand)[1], "AUTH PLAIN ********\r\n");
}

TEST(SmtpSessionTest, CramMd5AnswersTheChallenge)
{
    // The exchange of RFC 2195.
    ScriptedChannel server({"250-x\r\n250 AUTH LOGIN CRAM-MD5\r\n",
                            "334 PDE4OTYuNjk3MTcwOTUyQHBvc3RvZmZpY2UucmVzdG9uLm1jaS5uZXQ+\r\n", "235 ok\r\n", kOk, kOk,
                            "354 go\r\n"});
    // The answer is the base64 form of the user name, a blank and the hexadecimal HMAC-MD5 of the
    // decoded challenge, with the password as key. CRAM-MD5 is chosen here although LOGIN is
    // offered first.
    SmtpEnvelope envelope = envelope_for("bob@example.org");
    envelope.user = "tim";
    envelope.password = "tanstaaftanstaaf";
    EXPECT_TRUE(SmtpSession(server, envelope, MailProgress{}));
    EXPECT_NE(server.sent.find("AUTH CRAM-MD5\r\ndGltIGI5MTNhNjAyYzdlZGE3YTQ5NWI0ZTZlNzMzNGQzODkw\r\nMAIL FROM"),
              std::string::npos);
}

TEST(SmtpSessionTest, FailuresEndTheDialogue)
{
    // last_sent is compared as the beginning of the last line sent, so "HELO " matches without
    // naming the host. It shows where the dialogue stopped: nothing may follow the command that
    // failed.
    struct Case {
        const char* name;
        std::vector<std::string> replies;
        std::string from;
        const char* last_sent;
    };
    const char kAuth[] = "250-x\r\n250 AUTH LOGIN\r\n";
    // Every row has an account, but only the first offers AUTH, so the others go straight on to
    // the sender. The sender with a line break never reaches the server, which leaves EHLO as the
    // last line.
    const Case cases[] = {
        {"authentication refused", {kAuth, "334 a\r\n", "334 b\r\n", "535 no\r\n"}, "ann@example.org", "cHc=\r\n"},
        {"HELO refused too", {"500 what\r\n", "500 what\r\n"}, "ann@example.org", "HELO "},
        {"sender refused", {"250 x\r\n", "550 no\r\n"}, "ann@example.org", "MAIL FROM:<ann@example.org>\r\n"},
        {"DATA refused", {"250 x\r\n", kOk, kOk, "554 no\r\n"}, "ann@example.org", "DATA\r\n"},
        {"connection closed", {"250 x\r\n", "25"}, "ann@example.org", "MAIL FROM:<ann@example.org>\r\n"},
        {"line break in the sender", {"250 x\r\n"}, "a@b\r\nRCPT TO:<c@d>", "EHLO "},
    };
    for (const Case& c : cases) {
        ScriptedChannel server(c.replies);
        SmtpEnvelope envelope = envelope_for("bob@example.org");
        envelope.user = "ann";
        envelope.password = "pw";
        envelope.from = c.from;
        EXPECT_FALSE(SmtpSession(server, envelope, MailProgress{})) << c.name;
        // Starting three bytes before the end skips the CR LF that closes the last line and finds
        // the one before it. In "EHLO h\r\nMAIL\r\n", 14 bytes long, the search starts at 11 and
        // finds 6, so the last line begins at 8. With a single line nothing is found and the whole
        // text is taken.
        size_t last = server.sent.rfind("\r\n", server.sent.size() - 3);
        std::string last_line = server.sent.substr(last == std::string::npos ? 0 : last + 2);
        EXPECT_EQ(last_line.substr(0, std::string(c.last_sent).size()), c.last_sent) << c.name;
    }
}

TEST(SmtpSessionTest, RecipientsAreTakenFromEveryList)
{
    EXPECT_EQ(SmtpRecipientAddresses("Bob Smith <bob@example.org>; carol@example.org"),
              (std::vector<std::string>{"bob@example.org", "carol@example.org"}));
    // Commas and semicolons split even inside angle brackets, so "<b@y,c@z>junk" gives two
    // addresses and the text after ">" is dropped. An unclosed bracket still gives its address,
    // and empty or blank entries give none.
    EXPECT_EQ(SmtpRecipientAddresses(",,a@x;<b@y,c@z>junk,<open, \t ,< d@w >"),
              (std::vector<std::string>{"a@x", "b@y", "c@z", "open", "d@w"}));
    EXPECT_EQ(SmtpAddressOf(" Ann Example <ann@example.org> "), "ann@example.org");
    EXPECT_EQ(SmtpAddressOf(" ann@example.org\t"), "ann@example.org");

    // The sender's address comes out of its display name; a refused
    // recipient and one with a line break do not end the dialogue.
    ScriptedChannel server({"250 x\r\n", kOk, "550 unknown\r\n", kOk, kOk, "354 go\r\n"});
    SmtpEnvelope envelope = envelope_for("x@example.org; y@example.org");
    envelope.from = "Ann Example <ann@example.org>";
    // This address gets no RCPT TO and so uses up no reply. The script has three replies for
    // recipients: 550 for x, then OK for y and z.
    envelope.cc = "bad\r\n@example.org";
    envelope.bcc = "z@example.org";
    EXPECT_TRUE(SmtpSession(server, envelope, MailProgress{}));
    EXPECT_NE(server.sent.find("MAIL FROM:<ann@example.org>\r\nRCPT TO:<x@example.org>\r\nRCPT TO:<y@example.org>\r\n"
                               "RCPT TO:<z@example.org>\r\n"),
              std::string::npos);
}

TEST(SmtpReadReplyTest, MultiLineRepliesInPiecesAreOneReply)
{
    // A dash after the code announces another line and a blank ends the reply, so "250 last"
    // closes it and the 220 line is left for the next read.
    ScriptedChannel server({"250-first", " line\r\n25", "0-second\r\n", "250 last\r\n", "220 next reply\r\n"});
    Recorder recorder;
    std::string reply;
    EXPECT_TRUE(SmtpReadReply(server, reply, 1024, recorder.Progress()));
    EXPECT_EQ(reply, "250-first line\r\n250-second\r\n250 last\r\n");
    EXPECT_EQ(recorder.Texts(kMailReply), std::vector<std::string>{reply});

    // A bare code is a whole line too.
    ScriptedChannel bare({"250\r\n"});
    EXPECT_TRUE(SmtpReadReply(bare, reply, 1024, MailProgress{}));

    // A reply longer than the buffer keeps what fits and is read to its
    // end, so the next reply is read whole, wherever the pieces split.
    const std::string long_reply = "250-" + std::string(100, 'x') + "\r\n250-\r\n250-y\r\r\n250 " +
                                   std::string(70, 'z') + "\r\n";
    // The reply is 196 bytes long. The cuts fall inside the first code, at the 49 bytes that are
    // kept, after the first line, one byte into the third line, and between the last CR and LF.
    for (size_t cut : {size_t{3}, size_t{49}, size_t{106}, size_t{113}, long_reply.size() - 1}) {
        ScriptedChannel server({long_reply.substr(0, cut), long_reply.substr(cut), "221 next\r\n"});
        // False here means that the reply did not fit, not that the connection broke: the same
        // channel then gives the 221 line whole.
        EXPECT_FALSE(SmtpReadReply(server, reply, 50, MailProgress{})) << cut;
        EXPECT_EQ(reply, long_reply.substr(0, 49)) << cut;
        EXPECT_TRUE(SmtpReadReply(server, reply, 50, MailProgress{})) << cut;
        EXPECT_EQ(reply, "221 next\r\n") << cut;
    }
}

TEST(SmtpDeliver, CancellingAProgressReportStopsTheTransfer)
{
    ScriptedChannel server({kGreeting, "250 x\r\n", kOk, kOk, "354 go\r\n"});
    TempStream message("line one\r\nline two\r\n");
    std::rewind(message.get());
    Recorder recorder;
    recorder.cancel_at = 1;
    EXPECT_FALSE(SmtpDeliver(server, envelope_for("bob@example.org"), message.get(), recorder.Progress()));
    // The report follows the sending of a line, so the first line has gone out when the answer 0
    // stops the transfer. Neither the second line nor the closing dot is sent, so the server is
    // never told that the message is complete.
    EXPECT_EQ(server.sent.substr(server.sent.size() - 16), "DATA\r\nline one\r\n");
}

TEST(SmtpSendMessageTest, UnreachableServerIsReported)
{
    Recorder recorder;
    TempStream message("x\r\n");
    // Needs a machine on which nothing listens on port 1, so that connecting fails at once. No
    // SMTP command is reported, only the one event of kind 0.
    EXPECT_FALSE(SmtpSendMessage("127.0.0.1", 1, envelope_for("b@x"), message.get(), recorder.Progress()));
    EXPECT_EQ(recorder.events, (std::vector<std::pair<int, std::string>>{{0, "can't connect to the smtp server"}}));
}

TEST(SmtpAuthMethodsTest, ReadsTheAuthLine)
{
    // Methods are matched without regard to case, after "AUTH " or "AUTH=", and unknown names such
    // as xoauth2 are ignored. All three known methods together make 7.
    const std::pair<const char*, int> table[] = {
        {"250-x\r\n250-AUTH LOGIN PLAIN\r\n250 AUTH=LOGIN PLAIN\r\n", kSmtpAuthLogin | kSmtpAuthPlain},
        {"250-x\r\n250 auth=cram-md5 xoauth2\r\n", kSmtpAuthCramMd5},
        {"250-AUTH PLAIN CRAM-MD5 LOGIN\r\n250 x\r\n", 7},
        {"250-x 250 AUTH LOGIN\r\n250 AUTH PLAIN\r\n", 0},  // the first match is not at a line start
        {"250 AUTH LOGIN", 0},                          // no CR LF after the list
        {"250 x\r\n", 0},
    };
    for (const auto& [reply, methods] : table) EXPECT_EQ(SmtpAuthMethods(reply), methods) << reply;
}

TEST(HmacMd5, MatchesTheStandardVectors)
{
    EXPECT_EQ(HmacMd5Hex(std::string(16, '\x0b'), "Hi There"), "9294727a3638bb1c13f48ef8158bfc9d");
    EXPECT_EQ(HmacMd5Hex("Jefe", "what do ya want for nothing?"), "750c783e6ab0b503eaa86e310a5db738");
    // A key of 80 bytes is longer than MD5's 64-byte block, so it is hashed first and the digest
    // serves as the key.
    EXPECT_EQ(HmacMd5Hex(std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First"),
              "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd");
}

TEST(ReadMessageLineTest, SplitsAtCrLfOnly)
{
    // The length is given because the text contains a zero byte. The byte FF must be read as data
    // and not be mistaken for the end of the file.
    TempStream file(std::string("a\rb\r\nc\n\r\r\n\xff\0z", 13));
    std::rewind(file.get());
    std::string line;
    std::vector<std::string> lines;
    while (ReadMessageLine(file.get(), line) > 0) lines.push_back(line);
    // A CR or LF alone stays inside its line, and the last line gets the CR LF it lacks, which
    // makes its three bytes five.
    EXPECT_EQ(lines, (std::vector<std::string>{"a\rb\r\n", "c\n\r\r\n", std::string("\xff\0z\r\n", 5)}));
    EXPECT_EQ(ReadMessageLine(file.get(), line), 0u);
}
