// Socket objects over the loopback interface: scripts set up both ends,
// and the test runs the message loop (with time-outs) until the events the
// scripts log have arrived, then checks them and their order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/corelib/tests/script_runner.h"
#include "objects/desktop/streams/string_stream.h"
#include "objects/media/socket/socket_class.h"
#include "platform/classlib/window.h"

namespace {

const DWORD kEventWait = 5000;  // ms; loopback events come within a few

class SocketScript : public ::testing::Test {
protected:
    SocketScript() { run("var log = []; function note(text) { log.push(text); }"); }

    // The value of the source's last expression as text; "compile: ..." or
    // "runtime: ..." when it fails.
    std::string run(const std::string& source) { return runner_.run(source); }

    // Runs the message loop until the condition (script text) holds.
    bool wait_for(const std::string& condition, DWORD timeout_ms = kEventWait)
    {
        return classlib::PumpMessagesUntil([&] { return run(condition) == "true"; }, timeout_ms);
    }

    // The event log, entries joined by "|".
    std::string log() { return run("log.join('|')"); }

    void collect() { runner_.collect(); }

private:
    ScriptRunner runner_{{StringStream_Register, Socket_Register}};
};

// A server listening on the loopback address, whose accepted connection
// logs what it receives, and a client with a handler for every event.
const char kConversation[] = R"(
var server = new Socket();
var serverMade = server.create(0, $SOCK_STREAM, $FD_ACCEPT, "127.0.0.1") && server.listen();
var port = server.getSockName().port;
var peer = undefined, peerData = new StringStream(), clientData = new StringStream();
server.onAccept = function (e) {
    note("server accept " + e + " " + (this == server));
    peer = this.accept();
    note("peer from " + peer.getPeerName().address + " to " + peer.getSockName().port);
    peer.asyncSelect($FD_READ | $FD_CLOSE);
    peer.onReceive = function (e) { note("peer receive " + e + " " + this.receive(peerData, 100)); };
    peer.onClose = function (e) {
        var before = peerData.length;
        note("peer close " + e + " receive " + this.receive(peerData, 100) + " wrote " + (peerData.length - before));
    };
};
var client = Socket();
client.create();
client.onConnect = function (e) { note("client connect " + e + " " + (this == client)); };
client.onSend = function (e) { note("client send " + e); };
client.onReceive = function (e) { note("client receive " + e + " " + this.receive(clientData, 3)); };
var answer = client.connect("127.0.0.1", port);
var error = client.error;
)";

TEST_F(SocketScript, TcpConnectAcceptSendReceiveAndClose)
{
    run(kConversation);
    EXPECT_EQ(run("serverMade + ' ' + (port > 0)"), "true true");
    // An asynchronous connect is under way: false with WSAEWOULDBLOCK.
    EXPECT_EQ(run("answer + ' ' + error"), "false 10035");
    ASSERT_TRUE(wait_for("peer !== undefined && log.join().indexOf('client send') >= 0")) << log();
    // Each side's order: connect before send on the client; accept first on the server.
    std::string events = log();
    EXPECT_LT(events.find("client connect 0 true"), events.find("client send 0")) << events;
    EXPECT_LT(events.find("server accept 0 true"), events.find("peer from 127.0.0.1 to " + run("port"))) << events;
    EXPECT_EQ(run("client.getPeerName().port == port && client.getSockName().address == '127.0.0.1'"), "true");

    // Client to peer.
    EXPECT_EQ(run("var out = new StringStream(); out.write('hello, peer'); client.send(out, 100) + ' ' + out.getPos"),
              "11 11");
    ASSERT_TRUE(wait_for("peerData.length == 11")) << log();
    EXPECT_EQ(run("'' + peerData"), "hello, peer");
    EXPECT_NE(log().find("peer receive 0 11"), std::string::npos) << log();

    // Peer to client, read three bytes a notification: the system notifies
    // again while bytes wait.
    EXPECT_EQ(run("var back = new StringStream(); back.write('abcdefgh'); peer.send(back, 5)"), "5");
    ASSERT_TRUE(wait_for("clientData.length == 5")) << log();
    EXPECT_EQ(run("'' + clientData"), "abcde");
    EXPECT_NE(log().find("client receive 0 3|client receive 0 2"), std::string::npos) << log();
    EXPECT_EQ(run("back.getPos + ' ' + peer.send(back, 5) + ' ' + back.getPos"), "5 3 8");

    // An orderly close: the peer is told, and receive answers 0 writing nothing.
    run("client.close()");
    ASSERT_TRUE(wait_for("log.join().indexOf('peer close') >= 0")) << log();
    EXPECT_NE(log().find("peer close 0 receive 0 wrote 0"), std::string::npos) << log();
}

TEST_F(SocketScript, AClosedSocketFailsAndSaysWhy)
{
    run(kConversation);
    ASSERT_TRUE(wait_for("peer !== undefined")) << log();
    run("client.close()");
    EXPECT_EQ(run("var s = new StringStream(); s.write('x'); client.send(s, 1) + ' ' + client.error + ' ' + s.getPos"),
              "-1 10038 0");
    EXPECT_EQ(run("client.receive(s, 1) + ' ' + client.error"), "-1 10038");
    EXPECT_EQ(run("client.getPeerName() + ' ' + client.error"), "null 10038");
    // A closed socket may be made again.
    EXPECT_EQ(run("client.create(0, $SOCK_DGRAM) + ' ' + client.getSockOpt(0x1008)"), "true 2");
}

TEST_F(SocketScript, UdpDatagramsWithTheirSender)
{
    run(R"(
var a = new Socket(), b = new Socket();
var made = a.create(0, $SOCK_DGRAM, 63, "127.0.0.1") && b.create(0, $SOCK_DGRAM, $FD_READ, "127.0.0.1");
var got = [];
b.onReceive = function (e) {
    var into = new StringStream();
    var from = this.receiveFrom(into, 1000);
    var fromA = from.port == a.getSockName().port;
    got.push(e + " " + from.length + " " + fromA + " " + from.address + " [" + into + "]");
};
var out = new StringStream();
out.write("first datagram");
var sent = a.sendTo(out, 5, b.getSockName().port, "127.0.0.1");
var rest = a.sendTo(out, 100, b.getSockName().port, "127.0.0.1");
)");
    EXPECT_EQ(run("made + ' ' + sent + ' ' + rest + ' ' + out.getPos"), "true 5 9 14");
    EXPECT_EQ(run("a.getSockOpt(0x1008) + ' ' + b.getSockOpt(0x1008, 0xFFFF)"), "2 2");
    ASSERT_TRUE(wait_for("got.length == 2")) << run("got.join('|')");
    EXPECT_EQ(run("got.join('|')"), "0 5 true 127.0.0.1 [first]|0 9 true 127.0.0.1 [ datagram]");
    // Nothing left: the stream is at its end and nothing is sent.
    EXPECT_EQ(run("a.sendTo(out, 100, b.getSockName().port, '127.0.0.1')"), "0");
}

TEST_F(SocketScript, ARefusedConnectionIsReportedToOnConnect)
{
    // A port nobody listens on: bound once, then given back.
    run("var probe = new Socket(); probe.create(0, $SOCK_STREAM, 63, '127.0.0.1'); var free = probe.getSockName().port;"
        "probe.close();");
    run(R"(
var client = new Socket();
client.create();
client.onConnect = function (e) { note("connect " + e); };
client.onClose = function (e) { note("close " + e); };
var answer = client.connect("127.0.0.1", free) + " " + client.error;
)");
    EXPECT_EQ(run("answer"), "false 10035");
    ASSERT_TRUE(wait_for("log.length > 0")) << log();
    EXPECT_EQ(run("log[0]"), "connect 10061");  // WSAECONNREFUSED
}

TEST_F(SocketScript, HostNamesAndBadAddresses)
{
    // A name is looked up (localhost needs no name server).
    run(kConversation);
    ASSERT_TRUE(wait_for("peer !== undefined")) << log();
    run("var named = new Socket(); named.create(); named.onConnect = function (e) { note('named ' + e); };"
        "named.connect('localhost', port);");
    ASSERT_TRUE(wait_for("log.join().indexOf('named') >= 0")) << log();
    EXPECT_NE(log().find("named 0"), std::string::npos) << log();

    struct Case {
        const char* source;
        const char* expected;
    } cases[] = {
        // A binding address must be dotted: WSAEINVAL, and the socket is not left open.
        {"var s = new Socket(); s.create(0, 1, 63, 'no address') + ' ' + s.error + ' ' + s.getSockName()",
         "false 10022 null"},
        {"var s = new Socket(); s.create(0, 1, 63, '127.0.0.256') + ' ' + s.error", "false 10022"},
        {"var s = new Socket(); s.create(0, 1, 63, '127.0.0.1') && s.bind(0) + ' ' + s.error", "false 10022"},
        // A host must be a non-empty string.
        {"var s = new Socket(); s.create(); s.connect('', port) + ' ' + s.connect(2130706433, port)", "false false"},
        // An unknown socket type.
        {"var s = new Socket(); s.create(0, 77) + ' ' + s.error", "false 10044"},
        // Twice made: the open socket is kept.
        {"var s = new Socket(); s.create(0, $SOCK_DGRAM); s.create() + ' ' + s.error + ' ' + s.getSockOpt(0x1008)",
         "false 10056 2"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.source), c.expected) << c.source;
}

TEST_F(SocketScript, HandlersSurviveCollectionsAndAnUnheldSocketIsClosed)
{
    run(kConversation);
    collect();  // the handlers are held by the sockets alone
    ASSERT_TRUE(wait_for("peer !== undefined && log.join().indexOf('client connect') >= 0")) << log();
    run("var out = new StringStream(); out.write('after a collection'); client.send(out, 100);");
    collect();
    ASSERT_TRUE(wait_for("peerData.length == 18")) << log();

    // Nothing holds the listening socket any more: the collector closes it,
    // and a new connection is refused.
    run("server = undefined; var late = new Socket(); late.create();"
        "late.onConnect = function (e) { note('late ' + e); };");
    collect();
    run("late.connect('127.0.0.1', port)");
    ASSERT_TRUE(wait_for("log.join().indexOf('late') >= 0")) << log();
    EXPECT_NE(log().find("late 10061"), std::string::npos) << log();
}

TEST_F(SocketScript, AnEventSetCanBeNarrowedAndEmptied)
{
    run(kConversation);
    ASSERT_TRUE(wait_for("peer !== undefined && log.join().indexOf('client send') >= 0")) << log();
    // The client stops listening for anything; bytes sent to it stay waiting.
    EXPECT_EQ(run("client.asyncSelect(0) + ' ' + client.asyncSelect()"), "true true");
    run("var back = new StringStream(); back.write('quiet'); peer.send(back, 5);");
    EXPECT_FALSE(wait_for("clientData.length > 0", 500));
    EXPECT_EQ(run("client.ioctl(0x4004667F)"), "5");  // FIONREAD: the bytes waiting
    EXPECT_EQ(run("client.asyncSelect($FD_READ)"), "true");
    ASSERT_TRUE(wait_for("clientData.length == 5")) << log();
}

TEST_F(SocketScript, UrgentDataGoesToOnOOBData)
{
    run(kConversation);
    ASSERT_TRUE(wait_for("peer !== undefined && log.join().indexOf('client connect') >= 0")) << log();
    run(R"(
var urgent = new StringStream();
client.onOOBData = function (e) { note("client oob " + e + " " + this.receive(urgent, 10, 1) + " [" + urgent + "]"); };
var out = new StringStream();
out.write("!");
var sent = peer.send(out, 1, 1);
)");
    EXPECT_EQ(run("sent"), "1");
    ASSERT_TRUE(wait_for("log.join().indexOf('client oob') >= 0")) << log();
    EXPECT_NE(log().find("client oob 0 1 [!]"), std::string::npos) << log();
}

TEST_F(SocketScript, AFailingHandlerEndsOnlyItsOwnNotification)
{
    run(kConversation);
    run("client.onConnect = function (e) { note('connect'); throw 'stop'; note('never'); };");
    ASSERT_TRUE(wait_for("log.join().indexOf('client send') >= 0")) << log();
    std::string events = "|" + log();
    EXPECT_LT(events.find("|connect|"), events.find("client send 0")) << events;
    EXPECT_EQ(log().find("never"), std::string::npos) << log();
}

}  // namespace
