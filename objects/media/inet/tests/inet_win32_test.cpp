// The Inet class against loopback peers: ping of this machine, and mail
// exchangers from the DNS server that inet_peers.py runs.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "objects/media/inet/inet_system.h"
#include "objects/media/inet/tests/inet_script.h"

namespace {

std::string environment(const char* name)
{
    const char* value = getenv(name);
    return value ? value : "";
}

std::string mx_text(const std::string& domain)
{
    std::string port = environment("QV_TEST_DNS_PORT");
    if (port.empty()) return "no peer";
    std::vector<MxRecord> records;
    if (!DnsQueryMx(domain, "127.0.0.1", (uint16_t)atoi(port.c_str()), &records)) return "failed";
    std::string text;
    for (const MxRecord& r : records) text += std::to_string(r.preference) + " " + r.exchange + ";";
    return text;
}

TEST(MailExchangers, AnswersFromTheServer)
{
    ASSERT_FALSE(environment("QV_TEST_DNS_PORT").empty()) << "run through inet_peers.py";
    struct Case {
        const char* domain;
        const char* expected;
    } cases[] = {
        {"mail.test", "10 mx1.mail.test;20 backup.example.org;"},
        {"cname.test", "5 mx.cname.test;"},  // the CNAME before it is passed over
        {"none.test", ""},
        {"loop.test", "failed"},             // a name pointing at itself
        {"short.test", "failed"},            // the answer ends early
        {"hangup.test", "failed"},           // no answer at all
        {"a..b", "failed"},                  // not a domain name
    };
    for (const Case& c : cases) EXPECT_EQ(mx_text(c.domain), c.expected) << c.domain;
}

TEST(MailExchangers, UnreachableServerGivesNothing)
{
    std::vector<MxRecord> records;
    EXPECT_FALSE(DnsQueryMx("mail.test", "127.0.0.1", 1, &records));  // nothing listens on port 1
    EXPECT_FALSE(DnsQueryMx("mail.test", "qv-no-such-host.invalid", 53, &records));
}

// mxfind asks port 53, which the peer holds on a loopback address of its own
// when this user may bind it.
TEST(MailExchangers, ScriptSeesNameAndPreference)
{
    std::string host = environment("QV_TEST_DNS53_HOST");
    if (host.empty()) GTEST_SKIP() << "no DNS peer on port 53";
    InetScript script;
    EXPECT_EQ(script.run("var a = new Inet().mxfind('mail.test', '" + host +
                         "'); a.length + ':' + a[0].name + '/' + a[0].pref + ',' + a[1].name + '/' + a[1].pref"),
              "2:mx1.mail.test/10,backup.example.org/20");
    EXPECT_EQ(script.run("Inet.mxfind('loop.test', '" + host + "').length"), "0");
}

TEST(Ping, LoopbackRepliesWithEvents)
{
    InetScript script;
    EXPECT_EQ(script.run("var inet = new Inet(), kinds = '', texts = '';"
                         "inet.onPinging = function(kind, number, text) {"
                         "  kinds += kind; if (text.indexOf('Reply from 127.0.0.1: bytes=32 time=') == 0) texts += 'r'; };"
                         "var n = inet.ping('127.0.0.1', 3); n + ' ' + kinds + ' ' + texts"),
              "3 444 rrr");
    EXPECT_EQ(script.run("Inet.ping('127.0.0.1', 2) + ' ' + Inet.isInetConnected('127.0.0.1')"), "2 true");
}

// Run with ICMP.DLL disabled (inet_raw_ping_test): the raw socket does the
// work, which needs the right to open raw sockets.
TEST(RawSocketPing, LoopbackRepliesCarrySequenceNumbers)
{
    if (HMODULE icmp = LoadLibraryA("ICMP.DLL")) {
        FreeLibrary(icmp);
        GTEST_SKIP() << "ICMP.DLL is usable";
    }
    InetScript script;
    std::string events = script.run(
        "var inet = new Inet(), seen = [];"
        "inet.onPinging = function(kind, number, text) {"
        "  seen[seen.length] = kind + ' ' + text.replace(/time=\\d+ms/, 'time=T').replace(/TTL=\\d+/, 'TTL=L'); };"
        "var n = inet.ping('127.0.0.1', 2); n + '|' + seen.join('|')");
    if (events.find("socket error") != std::string::npos) GTEST_SKIP() << "no right to open raw sockets";
    EXPECT_EQ(events,
              "2|3 Pinging 127.0.0.1 [127.0.0.1]: with 32 bytes of data:\\u000A\\u000A"  // line ends as the runner shows them
              "|4 Reply from 127.0.0.1: bytes=32 time=T TTL=L icmp_seq=0"
              "|4 Reply from 127.0.0.1: bytes=32 time=T TTL=L icmp_seq=1");
    EXPECT_EQ(script.run("var inet = new Inet(), seen = '';"
                         "inet.onPinging = function(kind, number, text) { seen += kind + text; };"
                         "var n = inet.ping('qv-no-such-host.invalid', 1); n + ' ' + seen"),
              "0 2Unkown host qv-no-such-host.invalid");
}

}  // namespace
