// SendMail and RecvMail over real sockets, driven by scripts, against the
// local servers that mail_peer.py starts: aiosmtpd (QV_SMTP_PORT; the peer
// checks afterwards what it received), dovecot as the POP3 server of a
// two-message mailbox (QV_POP3_PORT) and a POP3 responder that lists
// message numbers it does not hold (QV_POP3_ODD_PORT).
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "objects/desktop/encryption/base64.h"
#include "player/classes/class_registration.h"
#include "tools/zscript/script_runner.h"

namespace {

// One constant serves both the login scripts and ExpectNoSecretInEvents, so the search for a
// leaked password looks for exactly the bytes the scripts log in with.
const char kPassword[] = "s3cret-pw";

// getenv answers null for an unset variable, and a std::string must not be built from null, so an
// unset port becomes the empty text that SetUp takes as the sign to skip.
std::string port_from(const char* variable)
{
    const char* text = std::getenv(variable);
    return text ? text : "";
}

// Each test gets its own script session. Variables such as r, s, m and events live in that
// session, so they carry over from one Eval to the next and later checks depend on the calls
// before them.
class MailClassesSocket : public testing::Test {
protected:
    void SetUp() override
    {
        smtp_port = port_from("QV_SMTP_PORT");
        pop3_port = port_from("QV_POP3_PORT");
        odd_port = port_from("QV_POP3_ODD_PORT");
        // The skip leaves SetUp before a session is opened. TearDown still runs then, which is why
        // it tests session.interp before closing.
        if (smtp_port.empty() || pop3_port.empty() || odd_port.empty()) GTEST_SKIP() << "run through mail_peer.py";
        // The runner receives the address of this list, so the list is static: it is built once
        // and outlives the single test that first needed it.
        static const ClassRegistrarList registrars = player_class_registrars();
        runner_set_registrars(&registrars);
        session = session_open([](void*, const char*) {}, nullptr);
        ASSERT_NE(session.interp, nullptr);
        // Both handlers log an entry as "kind:text", for example "2:AUTH LOGIN". They differ in
        // the answer alone: record returns true and lets a transfer go on, silent returns
        // undefined and thereby stops it.
        Eval("var events = [];"
             "function record(kind, text) { events.push(kind + \":\" + text); return true; }"
             "function silent(kind, text) { events.push(kind + \":\" + text); }");
    }
    void TearDown() override
    {
        if (session.interp) session_close(&session);
    }

    // Answers the text of the script's last expression, so numbers, booleans and null are compared
    // as strings. A failing script is recorded with its diagnostics but does not end the test,
    // since the fatal gtest macros need a function returning void.
    std::string Eval(const std::string& source)
    {
        std::string text, diagnostics;
        EXPECT_EQ(session_eval(&session, source.c_str(), &text, &diagnostics), RUN_OK) << diagnostics;
        return text;
    }

    // A RecvMail named r on the local POP3 server (dovecot, or the odd one).
    void MakeMailbox(bool account, const std::string& port = std::string())
    {
        // The port goes into the source without quotes and is therefore a number to the script. An
        // empty port argument selects the ordinary mailbox server.
        Eval("var r = new RecvMail(); r.server = \"127.0.0.1\"; r.port = " + (port.empty() ? pop3_port : port) +
             "; r.onRecv = record;");
        if (account) Eval(std::string("r.username = \"ann\"; r.password = \"") + kPassword + "\";");
    }

    void ExpectNoSecretInEvents()
    {
        std::string events = Eval("events.join(\"\\n\")");
        // sizeof kPassword is 10 because it counts the terminating null; the encoding below takes
        // the 9 characters of the password alone, as a login would send them.
        char encoded[Base64EncodedSize(sizeof kPassword)];
        Base64Encode(encoded, reinterpret_cast<const uint8_t*>(kPassword), sizeof kPassword - 1);
        EXPECT_EQ(events.find(kPassword), std::string::npos) << events;
        EXPECT_EQ(events.find(encoded), std::string::npos) << events;
    }

    std::string smtp_port, pop3_port, odd_port;
    ScriptSession session{};
};

}  // namespace

TEST_F(MailClassesSocket, ConnectWithoutAccountReadsOnlyTheGreeting)
{
    MakeMailbox(false);
    // The answer of connect() is kept in a variable because close() has to run before the script
    // ends with the value to compare.
    EXPECT_EQ(Eval("var opened = r.connect(); r.close(); opened"), "true");
    // On a closed connection noop() answers false and logs nothing; the next check relies on that,
    // as it expects the refused STAT to be the sole event so far.
    EXPECT_EQ(Eval("r.noop()"), "false");
    // Not logged in, the server knows no STAT.
    EXPECT_EQ(Eval("r.connect() + \",\" + r.stat() + \",\" + events.join(\"|\")"), "true,null,1:-ERR Unknown command.\r\n");
}

TEST_F(MailClassesSocket, ReadsTheMailbox)
{
    MakeMailbox(true);
    EXPECT_EQ(Eval("r.connect()"), "true");
    // stat() answers the message count, a blank and the total size. The inner script adds two
    // numbers, so the expected text is "2 " followed by the sum of both sizes.
    EXPECT_EQ(Eval("r.stat()"), "2 " + Eval("r.list(1) + r.list(2)"));
    // Without an argument list() answers an array in which message n stands at index n - 1.
    EXPECT_EQ(Eval("var sizes = r.list(); sizes.length + \":\" + (sizes[0] == r.list(1)) + (sizes[1] == r.list(2))"),
              "2:truetrue");
    EXPECT_EQ(Eval("typeof r.list(2)"), "number");
    // A refused number gives null and logs the server's reply once, as kind 1; the seven
    // characters compared are "1:-ERR ".
    EXPECT_EQ(Eval("events = []; r.list(9) + \" \" + events.length + \" \" + events[0].substring(0, 7)"),
              "null 1 1:-ERR ");
    EXPECT_EQ(Eval("var ids = r.uidl(); ids.length + \" \" + (ids[0] == r.uidl(1)) + (ids[1] == r.uidl(2)) +"
                   "(ids[0] != ids[1]) + \" \" + typeof ids[0]"),
              "2 truetruetrue string");
    EXPECT_EQ(Eval("var m = r.retr(1); m.subject + \"|\" + m.from + \"|\" + m.priority"), "first|carol@example.org|2");
    // The body has lines that begin with dots, among them a line of one dot. POP3 doubles a
    // leading dot in transit, so these lines match only if exactly one dot is taken off again and
    // the lone dot is not mistaken for the end.
    EXPECT_EQ(Eval("m.text.split(\"\\r\\n\").join(\"~\")"), "Hello Ann,~.~..two dots~.leading dot~bye~");
    // The lines are numbered from 0, so index 399 is the 400th line. The message is long enough to
    // produce more than ten events, the first of them a transfer event of kind 3.
    EXPECT_EQ(Eval("events = []; var long = r.retr(2); long.text.split(\"\\r\\n\")[399]"),
              "line 0399 of the long message");
    EXPECT_EQ(Eval("events.length > 10 && events[0].indexOf(\"3:\") == 0"), "true");
    // One body line is asked for, so the greeting line is there while "two dots", the third line
    // of the body, must not be.
    EXPECT_EQ(Eval("var head = r.top(1, 1); head.indexOf(\"Subject: \") >= 0 && head.indexOf(\"Hello Ann,\") > 0 &&"
                   " head.indexOf(\"two dots\") < 0"),
              "true");
    // The two calls answer a missing message differently: retr() still hands back a Mail object,
    // top() gives null.
    EXPECT_EQ(Eval("r.retr(3) + \" \" + r.top(3, 0)"), "[object Mail] null");
    // A deleted message keeps its number: the list still reaches message 2.
    EXPECT_EQ(Eval("r.dele(1) + \" \" + r.stat().substring(0, 2) + r.list().length + \" \" + typeof r.list()[0] +"
                   "\" \" + (r.list()[1] == r.list(2)) + \" \" + r.uidl().length"),
              "true 1 2 undefined true 2");
    Eval("var answers = [];");
    // The second dele(1) fails because the message is already marked. After rset() it could be
    // marked again, so the false for dele("1") comes from the argument being a string.
    for (const char* call : {"r.dele(1)", "r.noop()", "r.rset()", "r.dele(\"1\")", "r.quit()"})
        Eval(std::string("answers.push(") + call + ");");
    EXPECT_EQ(Eval("answers.join(\",\")"), "false,true,true,false,true");
    // QUIT leaves the socket open; the server has closed its side.
    EXPECT_EQ(Eval("events = []; r.noop() + \" \" + events.length + \" \" + events[0].substring(0, 2)"), "false 1 0:");
    ExpectNoSecretInEvents();

    // RSET undid the deletion before QUIT committed anything.
    EXPECT_EQ(Eval("r.connect() + \" \" + r.stat().substring(0, 2) + r.list().length"), "true 2 2");
    EXPECT_EQ(Eval("r.quit()"), "true");
}

// Message numbers above what the session holds name no message: the array
// stays as long as the mailbox.
TEST_F(MailClassesSocket, ListsStopAtTheMessageCount)
{
    MakeMailbox(true, odd_port);
    EXPECT_EQ(Eval("r.connect()"), "true");
    EXPECT_EQ(Eval("var sizes = r.list(); sizes.length + \" \" + sizes[0] + \" \" + sizes[1]"), "2 120 200");
    // uidl() answers one entry where list() answered two, so the two arrays of one mailbox need
    // not be equally long.
    EXPECT_EQ(Eval("var ids = r.uidl(); ids.length + \" \" + ids[0]"), "1 first");
    EXPECT_EQ(Eval("r.dele(2) + \" \" + r.uidl().length"), "true 1");
}

TEST_F(MailClassesSocket, WrongPasswordIsRefusedQuietly)
{
    MakeMailbox(true);
    // The right password set by MakeMailbox is replaced before connecting. Unlike the refused
    // list(9), a refused login adds no event.
    EXPECT_EQ(Eval("r.password = \"wrong\"; r.connect() + \" \" + events.length + \" \" + r.stat()"), "false 0 null");
}

TEST_F(MailClassesSocket, HandlerWithoutAnswerCancelsRetrieval)
{
    MakeMailbox(true);
    EXPECT_EQ(Eval("r.connect()"), "true");
    // The cancelled retrieval still gives a Mail object, but one whose text and size were never
    // filled in.
    EXPECT_EQ(Eval("r.onRecv = silent; var m = r.retr(2); typeof m + \" \" + m + \" \" + m.text + \" \" + m.size"),
              "object [object Mail] undefined undefined");
    EXPECT_EQ(Eval("events.length + \" \" + events[0].substring(0, 2)"), "1 3:");
    EXPECT_EQ(Eval("events = []; r.noop() + \" \" + events.length"), "false 0");  // the connection was dropped
}

TEST_F(MailClassesSocket, SendsMailAndSpeaksRawCommands)
{
    // The recipients carry a display name, doubled blanks and a trailing blank, and the text holds
    // a line of a single dot, which would end the SMTP message early if it were sent as it stands.
    Eval("var f = new FileStream(\"mail_socket_attachment.qvd\", \"w\"); f.write(\"attached bytes\"); f.close();"
         "var s = new SendMail(); s.server = \"127.0.0.1\"; s.port = " + smtp_port + ";"
         "s.username = \"ann\"; s.password = \"" + kPassword + "\"; s.onSend = record;"
         "var m = new Mail(); m.from = \"Ann Example <ann@example.org>\";"
         "m.to = \"Bob <bob@example.org>,  dave@example.org \";"
         "m.cc = \"carol@example.org\"; m.bcc = \"hidden@example.org\"; m.subject = \"report\";"
         "m.text = \"first line\\r\\n.\\r\\nlast line\"; m.addAttachment(\"mail_socket_attachment.qvd\");");
    EXPECT_EQ(Eval("s.send(m)"), "true");
    // The attachment file goes away after the first send, yet m is sent twice more below and still
    // counts one attachment.
    std::remove("mail_socket_attachment.qvd");
    // The composed text keeps the Bcc header; it is the delivery that leaves it out.
    EXPECT_EQ(Eval("m.size == m.asText().length && m.asText().indexOf(\"Bcc: hidden\") > 0"), "true");
    EXPECT_EQ(Eval("events.join(\"|\").indexOf(\"2:AUTH LOGIN\") >= 0"), "true");
    // This has to come before events is emptied for the next send, or there would be nothing left
    // to search.
    ExpectNoSecretInEvents();

    // A handler that answers nothing stops the transfer at the first line.
    EXPECT_EQ(Eval("events = []; s.onSend = silent; s.send(m)"), "false");
    // Commands and replies are logged as well, so the transfer events are counted by their "3:"
    // prefix instead of by the length of the array.
    EXPECT_EQ(Eval("var transfers = 0; for (var i = 0; i < events.length; i++)"
                   " if (events[i].indexOf(\"3:\") == 0) transfers++; transfers"),
              "1");

    // A handler that changes the Mail mid-transfer changes what the Mail
    // holds afterwards, not the transfer.
    EXPECT_EQ(Eval("function changing(kind, text) { if (kind == 3) m.text = \"changed\"; }"
                   "m.subject = \"dirty again\"; s.onSend = changing; s.send(m)"),
              "false");
    EXPECT_EQ(Eval("m.text + \" \" + (m.asText().indexOf(\"changed\") > 0) + \" \" + m.attachmentCount"),
              "changed true 1");

    EXPECT_EQ(Eval("s.connect()"), "true");
    // An empty command sends nothing and just reads the next reply. Here that is the greeting,
    // which connect() has left unread.
    EXPECT_EQ(Eval("events = []; s.command(\"\").substring(0, 4)"), "220 ");
    EXPECT_EQ(Eval("s.command(\"NOOP\\r\\n\").substring(0, 4) + events.length"), "250 0");
    // write() sends without reading an answer, so the reply to QUIT is still waiting and the empty
    // command fetches it.
    EXPECT_EQ(Eval("s.write(\"QUIT\\r\\n\") + \" \" + s.command(\"\").substring(0, 3)"), "true 221");
    EXPECT_EQ(Eval("s.close(); s.command(\"NOOP\\r\\n\")"), "false");
}
