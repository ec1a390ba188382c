// The POP3 dialogue against scripted server replies.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "objects/media/mail/pop3_client.h"
#include "objects/media/mail/tests/mail_test_files.h"
#include "objects/media/mail/tests/scripted_channel.h"

namespace {

// Plays the client's side of POP3 against a ScriptedChannel, which hands out prepared replies in
// order whatever it is sent. The tests follow a session: logging in, reading one-line and
// multi-line replies, parsing listings, and retrieving a message into a file. They compare the
// bytes sent or stored, the result, and the reports a Recorder has collected. Since a connection
// may deliver a reply in pieces of any size, several tests cut the same reply at every position
// and expect the same outcome.
const char kGreeting[] = "+OK POP3 ready\r\n";

bool NoEventHolds(const Recorder& recorder, const std::string& secret)
{
    for (const auto& event : recorder.events)
        if (event.second.find(secret) != std::string::npos) return false;
    return true;
}

}  // namespace

TEST(Pop3Login, SendsUserAndPassAndKeepsThePasswordOutOfEvents)
{
    ScriptedChannel server({kGreeting, "+OK\r\n", "+OK logged in\r\n"});
    Recorder recorder;
    EXPECT_TRUE(Pop3Authenticate(server, std::string("ann"), std::string("s3cret"), recorder.Progress()));
    EXPECT_EQ(server.sent, "USER ann\r\nPASS s3cret\r\n");
    EXPECT_TRUE(NoEventHolds(recorder, "s3cret"));
}

TEST(Pop3Login, WithoutAccountReadsOnlyTheGreeting)
{
    // With either half of the account missing, the greeting is read but not judged, so even -ERR
    // gives true and nothing is sent.
    ScriptedChannel server({"-ERR the greeting is not examined\r\n"});
    EXPECT_TRUE(Pop3Authenticate(server, std::nullopt, std::string("pw"), MailProgress{}));
    ScriptedChannel second({kGreeting});
    EXPECT_TRUE(Pop3Authenticate(second, std::string("ann"), std::nullopt, MailProgress{}));
    EXPECT_EQ(server.sent + second.sent, "");
}

TEST(Pop3Login, Failures)
{
    // The field sent is all that may have reached the server when the login fails. User and
    // password are both checked for line breaks before USER goes out, so a bad password leaves it
    // empty too; otherwise the text after the break would arrive as a command of its own.
    struct Case {
        const char* name;
        std::vector<std::string> replies;
        std::string user, password, sent;
    } cases[] = {
        {"refused password", {kGreeting, "+OK\r\n", "-ERR invalid login\r\n"}, "ann", "pw", "USER ann\r\nPASS pw\r\n"},
        {"refused user", {kGreeting, "-ERR who?\r\n"}, "ann", "pw", "USER ann\r\n"},
        {"closed before the greeting", {}, "ann", "pw", ""},
        {"closed after USER", {kGreeting}, "ann", "pw", "USER ann\r\n"},
        {"line break in the user name", {kGreeting}, "ann\r\nDELE 1", "pw", ""},
        {"line break in the password", {kGreeting}, "ann", "pw\nQUIT", ""},
    };
    for (const Case& c : cases) {
        ScriptedChannel server(c.replies);
        Recorder recorder;
        EXPECT_FALSE(Pop3Authenticate(server, c.user, c.password, recorder.Progress())) << c.name;
        EXPECT_EQ(server.sent, c.sent) << c.name;
        EXPECT_TRUE(recorder.Texts(kMailReply).empty()) << c.name;  // a negative reply raises no event
    }
}

TEST(Pop3Replies, SingleLine)
{
    ScriptedChannel split({"+OK 2 ", "320\r\n"});
    std::string reply;
    EXPECT_TRUE(Pop3ReadLine(split, reply, kPop3ReplySize, MailProgress{}));
    EXPECT_EQ(reply, "+OK 2 320\r\n");

    // No line end comes within the size given, so the read fails and reply keeps one byte less
    // than that size.
    ScriptedChannel endless({std::string(600, 'x')});
    EXPECT_FALSE(Pop3ReadLine(endless, reply, kPop3ReplySize, MailProgress{}));
    EXPECT_EQ(reply.size(), kPop3ReplySize - 1);

    // A connection closed in the middle of a line is a failure with one socket error report, not a
    // short line.
    ScriptedChannel closed({"+OK no line end"});
    Recorder recorder;
    EXPECT_FALSE(Pop3ReadLine(closed, reply, kPop3ReplySize, recorder.Progress()));
    EXPECT_EQ(recorder.Texts(kMailSocketError).size(), 1u);
}

TEST(Pop3Replies, MultiLine)
{
    std::string listing = "+OK 2 messages\r\n1 120\r\n2 4000\r\n.\r\n";
    // The cuts also fall inside the closing "\r\n.\r\n", so the end has to be recognized across
    // two receives.
    for (size_t cut = 1; cut < listing.size(); ++cut) {
        ScriptedChannel server({listing.substr(0, cut), listing.substr(cut)});
        std::string reply;
        EXPECT_EQ(Pop3ReadMultiLine(server, reply, MailProgress{}), Pop3Reply::kComplete) << cut;
        EXPECT_EQ(reply, listing) << cut;
    }
    // A refusal has no list and no closing dot, so its one line is already the whole reply.
    // kComplete therefore says that the reply was read to its end, not that it was positive; the
    // caller still has to look at the status.
    ScriptedChannel refused({"-ERR no\r\n"});
    std::string reply;
    EXPECT_EQ(Pop3ReadMultiLine(refused, reply, MailProgress{}), Pop3Reply::kComplete);
    EXPECT_EQ(reply, "-ERR no\r\n");

    std::string long_listing = "+OK\r\n";
    for (int i = 1; i <= 300; ++i) long_listing += std::to_string(i) + " 1000\r\n";
    ScriptedChannel grown({long_listing + ".\r\n"});
    EXPECT_EQ(Pop3ReadMultiLine(grown, reply, MailProgress{}), Pop3Reply::kComplete);
    EXPECT_EQ(reply.size(), long_listing.size() + 3);

    ScriptedChannel cut_off({"+OK\r\n1 120\r\n"});
    Recorder recorder;
    EXPECT_EQ(Pop3ReadMultiLine(cut_off, reply, recorder.Progress()), Pop3Reply::kFailed);
    EXPECT_EQ(recorder.Texts(kMailSocketError).size(), 1u);
}

// A listing that never ends is refused once it passes the limit, with its
// status line, instead of growing as long as data flows.
TEST(Pop3Replies, MultiLineReplyHasALimit)
{
    std::string line = "1 " + std::string(1000, 'u') + "\r\n";
    std::vector<std::string> pieces = {"+OK endless listing\r\n"};
    // Each piece is 64 lines of 1004 bytes, 64256 in all. Pieces are added until their total is
    // past the limit, so the closing dot comes too late to complete the reply.
    for (size_t sent = 0; sent <= kPop3MultiLineLimit; sent += 64 * line.size()) {
        std::string piece;
        for (int i = 0; i < 64; ++i) piece += line;
        pieces.push_back(piece);
    }
    pieces.push_back(".\r\n");
    ScriptedChannel server(pieces);
    Recorder recorder;
    std::string reply;
    EXPECT_EQ(Pop3ReadMultiLine(server, reply, recorder.Progress()), Pop3Reply::kTooLong);
    EXPECT_LT(reply.size(), kPop3MultiLineLimit + 4096);
    // Only the status line is reported, not the part of the listing read so far.
    EXPECT_EQ(recorder.Texts(kMailReply), std::vector<std::string>{"+OK endless listing\r\n"});
}

TEST(Pop3Replies, Lists)
{
    // Entries carry the number the server wrote, not their position in the list, so 3 follows 1.
    // The status line, the closing dot and lines without both a number and a word give no entry.
    std::vector<Pop3ListEntry> sizes = Pop3ParseList("+OK 3 messages\r\n1 120\r\n3 4000\r\nbroken\r\n7\r\n.\r\n");
    ASSERT_EQ(sizes.size(), 2u);
    EXPECT_EQ(sizes[0].number, 1);
    EXPECT_EQ(sizes[0].word, "120");
    EXPECT_EQ(sizes[1].number, 3);
    EXPECT_EQ(sizes[1].word, "4000");

    std::vector<Pop3ListEntry> ids = Pop3ParseList("+OK\r\n1 whqtswO00WBw418f9t5JxYwZ\r\n2  QhdPYR:00WBw1Ph7x7\r\n.\r\n");
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[1].word, "QhdPYR:00WBw1Ph7x7");
    EXPECT_TRUE(Pop3ParseList("+OK\r\n.\r\n").empty());
    EXPECT_TRUE(Pop3ParseList("99999999999 1\r\n").empty());  // no message number that large

    // Numbers outside the session's message count name no message: three
    // listed and one deleted make at most four.
    std::vector<Pop3ListEntry> session = Pop3SessionEntries(
        Pop3ParseList("+OK\r\n0 10\r\n3 30\r\n2147483647 40\r\n.\r\n"), 1);
    // Three entries plus one deleted message allow the numbers 1 to 4, so 0 and 2147483647 are
    // dropped and 3 stays.
    ASSERT_EQ(session.size(), 1u);
    EXPECT_EQ(session[0].number, 3);
    // One entry and nothing deleted allow only number 1, so 5 is dropped.
    EXPECT_TRUE(Pop3SessionEntries(Pop3ParseList("+OK\r\n5 1\r\n.\r\n"), 0).empty());
}

namespace {

struct Retrieval {
    Pop3Transfer outcome;
    std::string stored;
};

// Runs one retrieval into a fresh temporary file. The stored bytes are read back whatever the
// outcome, so tests can also check what a failed or cancelled transfer left behind.
Retrieval Retrieve(const std::vector<std::string>& pieces, Recorder& recorder)
{
    ScriptedChannel server(pieces);
    TempStream file;
    Pop3Transfer outcome = Pop3RetrieveToFile(server, file.get(), recorder.Progress());
    return Retrieval{outcome, file.Bytes()};
}

Retrieval Retrieve(const std::vector<std::string>& pieces)
{
    Recorder recorder;
    return Retrieve(pieces, recorder);
}

}  // namespace

TEST(Pop3Retrieve, RemovesDotStuffingAndTheTerminator)
{
    // A dot at the start of a line is removed whether or not another follows, so ".b" becomes "b".
    // The message ends only at a dot alone between line ends of CR LF, and what comes after that
    // is not stored.
    struct Case {
        std::string data, message;
    } cases[] = {
        {"Subject: x\r\n\r\nbody\r\n..\r\n..dots\r\n.\r\n", "Subject: x\r\n\r\nbody\r\n.\r\n.dots\r\n"},
        {".\r\n", ""},
        {"a.\r\n.b\r\n.\r\n", "a.\r\nb\r\n"},
        {"bare\n.\r\nstill\r\n.\r\n", "bare\n.\r\nstill\r\n"},  // only CR LF ends a line
        {".\rx\r\n.\r\n", "\rx\r\n"},
        {"last\r\n.\r\nafter the end\r\n", "last\r\n"},
    };
    for (const Case& c : cases) {
        std::string reply = "+OK message follows\r\n" + c.data;
        Retrieval whole = Retrieve({reply});
        EXPECT_EQ(whole.outcome, Pop3Transfer::kStored) << c.data;
        EXPECT_EQ(whole.stored, c.message) << c.data;
        // Split anywhere, the same bytes are stored exactly once.
        for (size_t cut = 1; cut < reply.size(); ++cut) {
            Retrieval split = Retrieve({reply.substr(0, cut), reply.substr(cut)});
            EXPECT_EQ(split.stored, c.message) << c.data << " cut at " << cut;
        }
    }
}

TEST(Pop3Retrieve, LargeMessageInPiecesWithProgress)
{
    std::string message;
    // Every seventh line, 29 of the 200, starts with a dot, so the stuffed text is 29 bytes longer
    // than the 1919 bytes that must be stored.
    for (int i = 0; i < 200; ++i) message += (i % 7 == 0 ? ".line " : "line ") + std::to_string(i) + "\r\n";
    std::string stuffed;
    for (size_t start = 0; start < message.size();) {
        // The message ends with CR LF, so the search succeeds for each line and the loop moves on.
        size_t end = message.find("\r\n", start) + 2;
        std::string line = message.substr(start, end - start);
        stuffed += (line[0] == '.' ? "." : "") + line;
        start = end;
    }
    std::vector<std::string> pieces;
    std::string reply = "+OK\r\n" + stuffed + ".\r\n";
    // The reply has 5 + 1948 + 3 = 1956 bytes, which makes seven pieces and so five progress
    // reports.
    for (size_t at = 0; at < reply.size(); at += 300) pieces.push_back(reply.substr(at, 300));
    Recorder recorder;
    Retrieval result = Retrieve(pieces, recorder);
    EXPECT_EQ(result.outcome, Pop3Transfer::kStored);
    EXPECT_EQ(result.stored, message);
    std::vector<std::string> lengths = recorder.Texts(kMailTransferred);
    ASSERT_FALSE(lengths.empty());
    EXPECT_EQ(lengths.size(), pieces.size() - 2);  // after every piece but the first and the last
    long previous = 0;
    for (const std::string& length : lengths) {
        long now = std::stol(length);
        // A report holds the running total of message bytes, so it has to grow each time. It stays
        // below the full size because the last piece raises no report.
        EXPECT_GT(now, previous);
        EXPECT_LT(now, static_cast<long>(message.size()));
        previous = now;
    }
}

TEST(Pop3Retrieve, Failures)
{
    Recorder refused;
    EXPECT_EQ(Retrieve({"-ERR no such message\r\n"}, refused).outcome, Pop3Transfer::kFailed);
    EXPECT_EQ(refused.Texts(kMailReply), std::vector<std::string>{"-ERR no such message\r\n"});

    Recorder closed;
    // Without the closing dot the transfer fails, but the lines already received stay in the file;
    // a caller must go by the outcome, not by the file having content.
    Retrieval cut_off = Retrieve({"+OK\r\nfirst\r\n", "second\r\n"}, closed);
    EXPECT_EQ(cut_off.outcome, Pop3Transfer::kFailed);
    EXPECT_EQ(cut_off.stored, "first\r\nsecond\r\n");
    EXPECT_EQ(closed.Texts(kMailSocketError).size(), 1u);

    Recorder endless;
    EXPECT_EQ(Retrieve({std::string(2000, '+')}, endless).outcome, Pop3Transfer::kFailed);
    EXPECT_EQ(endless.Texts(kMailReply).size(), 1u);

    Recorder cancelling;
    cancelling.cancel_at = 1;
    // The first piece raises no report, so the first one comes after "two" with 5 + 5 = 10 bytes.
    // The answer 0 stops the transfer there, with those 10 bytes already stored.
    Retrieval cancelled = Retrieve({"+OK\r\none\r\n", "two\r\n", "three\r\n", ".\r\n"}, cancelling);
    EXPECT_EQ(cancelled.outcome, Pop3Transfer::kCancelled);
    EXPECT_EQ(cancelled.stored, "one\r\ntwo\r\n");
    EXPECT_EQ(cancelling.Texts(kMailTransferred), std::vector<std::string>{"10"});
}

TEST(Pop3Retrieve, WithoutFileTheMessageIsReadAndDropped)
{
    // With no file the message is still read up to its closing dot, here with the next reply in
    // the same piece, and the outcome is the same as for a stored message.
    ScriptedChannel server({"+OK\r\nbody\r\n", ".\r\n+OK next reply\r\n"});
    EXPECT_EQ(Pop3RetrieveToFile(server, nullptr, MailProgress{}), Pop3Transfer::kStored);
}
