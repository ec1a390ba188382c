// SendMail and RecvMail over real sockets, driven by scripts, against the
// local servers that mail_peer.py starts (it names their ports in
// QV_SMTP_PORT and QV_POP3_PORT and checks afterwards what they saw).
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "objects/desktop/encryption/base64.h"
#include "player/classes/class_registration.h"
#include "tools/zscript/script_runner.h"

namespace {

const char kPassword[] = "s3cret-pw";

std::string port_from(const char* variable)
{
    const char* text = std::getenv(variable);
    return text ? text : "";
}

class MailClassesSocket : public testing::Test {
protected:
    void SetUp() override
    {
        smtp_port = port_from("QV_SMTP_PORT");
        pop3_port = port_from("QV_POP3_PORT");
        if (smtp_port.empty() || pop3_port.empty()) GTEST_SKIP() << "run through mail_peer.py";
        static const ClassRegistrarList registrars = player_class_registrars();
        runner_set_registrars(&registrars);
        session = session_open([](void*, const char*) {}, nullptr);
        ASSERT_NE(session.interp, nullptr);
        Eval("var events = [];"
             "function record(kind, text) { events.push(kind + \":\" + text); return true; }"
             "function silent(kind, text) { events.push(kind + \":\" + text); }");
    }
    void TearDown() override
    {
        if (session.interp) session_close(&session);
    }

    std::string Eval(const std::string& source)
    {
        std::string text, diagnostics;
        EXPECT_EQ(session_eval(&session, source.c_str(), &text, &diagnostics), RUN_OK) << diagnostics;
        return text;
    }

    // A RecvMail named r on the local POP3 server.
    void MakeMailbox(bool account)
    {
        Eval("var r = new RecvMail(); r.server = \"127.0.0.1\"; r.port = " + pop3_port + "; r.onRecv = record;");
        if (account) Eval(std::string("r.username = \"ann\"; r.password = \"") + kPassword + "\";");
    }

    void ExpectNoSecretInEvents()
    {
        std::string events = Eval("events.join(\"\\n\")");
        char encoded[Base64EncodedSize(sizeof kPassword)];
        Base64Encode(encoded, reinterpret_cast<const uint8_t*>(kPassword), sizeof kPassword - 1);
        EXPECT_EQ(events.find(kPassword), std::string::npos) << events;
        EXPECT_EQ(events.find(encoded), std::string::npos) << events;
    }

    std::string smtp_port, pop3_port;
    ScriptSession session{};
};

}  // namespace

// Runs first: mail_peer.py checks that its first POP3 connection carried
// no command at all.
TEST_F(MailClassesSocket, ConnectWithoutAccountReadsOnlyTheGreeting)
{
    MakeMailbox(false);
    EXPECT_EQ(Eval("var opened = r.connect(); r.close(); opened"), "true");
    EXPECT_EQ(Eval("r.noop()"), "false");
    EXPECT_EQ(Eval("r.connect() + \",\" + r.stat() + \",\" + events.join(\"|\")"), "true,null,1:-ERR log in first\r\n");
}

TEST_F(MailClassesSocket, ReadsTheMailbox)
{
    MakeMailbox(true);
    EXPECT_EQ(Eval("r.connect()"), "true");
    EXPECT_EQ(Eval("r.stat()"), "2 " + Eval("r.list(1) + r.list(2)"));
    EXPECT_EQ(Eval("var sizes = r.list(); sizes.length + \":\" + (sizes[0] == r.list(1)) + (sizes[1] == r.list(2))"),
              "2:truetrue");
    EXPECT_EQ(Eval("typeof r.list(2)"), "number");
    EXPECT_EQ(Eval("r.list(9) + \" \" + events.join(\"|\")"), "null 1:-ERR no such message\r\n");
    EXPECT_EQ(Eval("r.uidl().join(\"/\") + \" \" + r.uidl(1)"), "uid-first/uid-long uid-first");
    EXPECT_EQ(Eval("var m = r.retr(1); m.subject + \"|\" + m.from + \"|\" + m.priority"), "first|carol@example.org|2");
    EXPECT_EQ(Eval("m.text.split(\"\\r\\n\").join(\"~\")"), "Hello Ann,~.~..two dots~.leading dot~bye~");
    EXPECT_EQ(Eval("events = []; var long = r.retr(2); long.text.split(\"\\r\\n\")[399]"),
              "line 0399 of the long message");
    EXPECT_EQ(Eval("events.length > 10 && events[0].indexOf(\"3:\") == 0"), "true");
    EXPECT_EQ(Eval("var head = r.top(1, 1); head.indexOf(\"Subject: \") >= 0 && head.indexOf(\"Hello Ann,\") > 0 &&"
                   " head.indexOf(\"two dots\") < 0"),
              "true");
    Eval("var answers = [];");
    for (const char* call : {"r.dele(1)", "r.noop()", "r.rset()", "r.dele(\"1\")", "r.quit()"})
        Eval(std::string("answers.push(") + call + ");");
    EXPECT_EQ(Eval("answers.join(\",\")"), "true,true,true,false,true");
    // QUIT leaves the socket open; the server has closed its side.
    EXPECT_EQ(Eval("events = []; r.noop() + \" \" + events.length + \" \" + events[0].substring(0, 2)"), "false 1 0:");
    ExpectNoSecretInEvents();
}

TEST_F(MailClassesSocket, WrongPasswordIsRefusedQuietly)
{
    MakeMailbox(true);
    EXPECT_EQ(Eval("r.password = \"wrong\"; r.connect() + \" \" + events.length + \" \" + r.stat()"), "false 0 null");
}

TEST_F(MailClassesSocket, HandlerWithoutAnswerCancelsRetrieval)
{
    MakeMailbox(true);
    EXPECT_EQ(Eval("r.connect()"), "true");
    EXPECT_EQ(Eval("r.onRecv = silent; var m = r.retr(2); typeof m + \" \" + m + \" \" + m.text + \" \" + m.size"),
              "object [object Mail] undefined undefined");
    EXPECT_EQ(Eval("events.length + \" \" + events[0].substring(0, 2)"), "1 3:");
    EXPECT_EQ(Eval("events = []; r.noop() + \" \" + events.length"), "false 0");  // the connection was dropped
}

TEST_F(MailClassesSocket, SendsMailAndSpeaksRawCommands)
{
    Eval("var f = new FileStream(\"mail_socket_attachment.qvd\", \"w\"); f.write(\"attached bytes\"); f.close();"
         "var s = new SendMail(); s.server = \"127.0.0.1\"; s.port = " + smtp_port + ";"
         "s.username = \"ann\"; s.password = \"" + kPassword + "\"; s.onSend = record;"
         "var m = new Mail(); m.from = \"ann@example.org\"; m.to = \"Bob <bob@example.org>\";"
         "m.cc = \"carol@example.org\"; m.bcc = \"hidden@example.org\"; m.subject = \"report\";"
         "m.text = \"first line\\r\\n.\\r\\nlast line\"; m.addAttachment(\"mail_socket_attachment.qvd\");");
    EXPECT_EQ(Eval("s.send(m)"), "true");
    std::remove("mail_socket_attachment.qvd");
    EXPECT_EQ(Eval("m.size == m.asText().length && m.asText().indexOf(\"Bcc: hidden\") > 0"), "true");
    EXPECT_EQ(Eval("events.join(\"|\").indexOf(\"2:AUTH LOGIN\") >= 0"), "true");
    ExpectNoSecretInEvents();

    // A handler that answers nothing stops the transfer at the first line.
    EXPECT_EQ(Eval("events = []; s.onSend = silent; s.send(m)"), "false");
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
    EXPECT_EQ(Eval("events = []; s.command(\"\").substring(0, 4)"), "220 ");
    EXPECT_EQ(Eval("s.command(\"NOOP\\r\\n\").substring(0, 4) + events.length"), "250 0");
    EXPECT_EQ(Eval("s.write(\"QUIT\\r\\n\") + \" \" + s.command(\"\").substring(0, 3)"), "true 221");
    EXPECT_EQ(Eval("s.close(); s.command(\"NOOP\\r\\n\")"), "false");
}
