// Delivery over real sockets to the local SMTP servers that smtp_peer.py
// starts (it names their ports in QV_SMTP_PORT and QV_SMTP_CRAM_PORT and
// checks afterwards what each server received).
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "objects/desktop/encryption/base64.h"
#include "objects/media/mail/mail_compose.h"
#include "objects/media/mail/smtp_client.h"
#include "objects/media/mail/tests/mail_test_files.h"

namespace {

const char kPassword[] = "s3cret-pw";

// Collects the progress events of one send in order, and can answer a transfer event with a
// cancel. Progress() hands out a pointer to this object, so it must outlive the send.
struct Events {
    std::vector<std::pair<int, std::string>> list;
    bool cancel_transfer = false;

    static int Callback(int kind, const char* text, ScriptVM*, void* user)
    {
        auto* self = static_cast<Events*>(user);
        self->list.emplace_back(kind, text);
        // Returning 0 asks the client to stop. With the flag set only transfer events get that
        // answer, so connecting and logging in go on as usual.
        return kind == kMailTransferred && self->cancel_transfer ? 0 : 1;
    }
    MailProgress Progress() { return MailProgress{&Events::Callback, nullptr, this}; }
    bool Has(int kind, const std::string& start) const
    {
        // Texts are compared by prefix, so "235" matches a reply whatever wording follows the
        // code.
        for (const auto& event : list)
            if (event.first == kind && event.second.compare(0, start.size(), start) == 0) return true;
        return false;
    }
};

unsigned short port_from(const char* variable)
{
    const char* text = std::getenv(variable);
    // An unset variable and text that is no number both give 0, which SetUp takes as a missing
    // server.
    return text ? static_cast<unsigned short>(std::atoi(text)) : 0;
}

class SmtpSocket : public testing::Test {
protected:
    void SetUp() override
    {
        login_port = port_from("QV_SMTP_PORT");
        cram_port = port_from("QV_SMTP_CRAM_PORT");
        if (!login_port || !cram_port) GTEST_SKIP() << "run through smtp_peer.py";

        MailHeaders headers;
        headers.from = "ann@example.org";
        headers.to = "Bob <bob@example.org>";
        headers.bcc = "hidden@example.org";
        headers.subject = "greetings";
        ComposeMailHeaders(headers, message.get());
        MailStructure structure;
        TempStream nothing;
        // The lone dot would end the message in SMTP DATA if it went out as it stands, so it and
        // the line starting with a dot exercise the doubling of leading dots.
        std::string text = "first line\r\n.\r\n.leading dot\r\n";
        ComposeMailBody(structure, nothing.get(), message.get(), MailBodyChanges{&text});

        envelope.user = "ann";
        envelope.password = kPassword;
        envelope.from = "ann@example.org";
        envelope.to = headers.to;
        envelope.bcc = headers.bcc;
    }

    bool Send(unsigned short port, Events& events, const char* server = "127.0.0.1")
    {
        // Composing leaves the stream at its end, and the client has to read from the first
        // header.
        std::rewind(message.get());
        return SmtpSendMessage(server, port, envelope, message.get(), events.Progress());
    }

    static void ExpectNoSecret(const Events& events)
    {
        char encoded[Base64EncodedSize(sizeof kPassword)];
        // AUTH LOGIN carries the password in Base64, so both forms are looked for. The size minus
        // one leaves out the closing zero: 9 characters encode to 12, while a tenth byte would add
        // four more that no leaked password would show.
        Base64Encode(encoded, reinterpret_cast<const uint8_t*>(kPassword), sizeof kPassword - 1);
        for (const auto& event : events.list) {
            EXPECT_EQ(event.second.find(kPassword), std::string::npos);
            EXPECT_EQ(event.second.find(encoded), std::string::npos);
        }
    }

    unsigned short login_port = 0, cram_port = 0;
    TempStream message;
    SmtpEnvelope envelope;
};

}  // namespace

TEST_F(SmtpSocket, DeliversWithLogin)
{
    Events events;
    EXPECT_TRUE(Send(login_port, events, "localhost"));
    EXPECT_TRUE(events.Has(kMailCommand, "AUTH LOGIN\r\n"));
    EXPECT_TRUE(events.Has(kMailReply, "235"));
    EXPECT_TRUE(events.Has(kMailTransferred, "2"));
    EXPECT_TRUE(events.Has(kMailReply, "221"));
    ExpectNoSecret(events);
}

TEST_F(SmtpSocket, DeliversWithCramMd5)
{
    Events events;
    EXPECT_TRUE(Send(cram_port, events));
    EXPECT_TRUE(events.Has(kMailCommand, "AUTH CRAM-MD5\r\n"));
    EXPECT_TRUE(events.Has(kMailReply, "235"));
    ExpectNoSecret(events);
}

TEST_F(SmtpSocket, WrongPasswordIsRefused)
{
    envelope.password = "wrong";
    Events events;
    EXPECT_FALSE(Send(login_port, events));
    EXPECT_TRUE(events.Has(kMailReply, "535"));
    // No MAIL FROM shows that the client stopped at the refused login and did not go on without
    // one.
    EXPECT_FALSE(events.Has(kMailCommand, "MAIL FROM"));
}

TEST_F(SmtpSocket, CancelledTransferDeliversNothing)
{
    Events events;
    events.cancel_transfer = true;
    EXPECT_FALSE(Send(cram_port, events));
    // The dot line is what makes a server accept the message, so a cancelled send must end before
    // it.
    EXPECT_FALSE(events.Has(kMailCommand, ".\r\n"));
}
