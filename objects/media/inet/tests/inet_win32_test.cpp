// The Inet class against loopback peers: ping of this machine, and mail
// exchangers from the DNS server that inet_peers.py runs.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "objects/media/inet/inet_system.h"
#include "objects/media/inet/tests/inet_script.h"

namespace {

std::string environment(const char* name)
{
    const char* value = getenv(name);
    return value ? value : "";
}

// The records in answer order, or sorted by preference.
std::string mx_text(const std::string& domain, const char* port_variable = "QV_TEST_DNS_PORT", bool sorted = false)
{
    std::string port = environment(port_variable);
    if (port.empty()) return "no peer";
    std::vector<MxRecord> records;
    if (!DnsQueryMx(domain, "127.0.0.1", (uint16_t)atoi(port.c_str()), &records)) return "failed";
    if (sorted)
        std::sort(records.begin(), records.end(),
                  [](const MxRecord& a, const MxRecord& b) { return a.preference < b.preference; });
    std::string text;
    for (const MxRecord& r : records) text += std::to_string(r.preference) + " " + r.exchange + ";";
    return text;
}

// A real name server, dnsmasq, answering over TCP: the order of its
// records is its own, so they are compared by preference.
TEST(MailExchangers, RealNameServerAnswers)
{
    if (environment("QV_TEST_DNSMASQ_PORT").empty()) GTEST_SKIP() << "no dnsmasq";
    struct Case {
        const char* domain;
        const char* expected;
    } cases[] = {
        {"mail.test", "10 mx1.mail.test;20 backup.example.org;"},
        {"cname.test", "5 mx.target.test;"},  // an alias: its CNAME comes first
        {"alias.test", "10 mx1.mail.test;20 backup.example.org;"},
        {"none.test", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(mx_text(c.domain, "QV_TEST_DNSMASQ_PORT", true), c.expected) << c.domain;
}

// mxfind asks port 53: dnsmasq listens there on a loopback address of its
// own when this user may bind it.
TEST(MailExchangers, ScriptAsksTheRealNameServer)
{
    std::string host = environment("QV_TEST_DNSMASQ53_HOST");
    if (host.empty()) GTEST_SKIP() << "no dnsmasq on port 53";
    InetScript script;
    EXPECT_EQ(script.run("var a = Inet.mxfind('cname.test', '" + host + "'); a.length + ':' + a[0].name + '/' + a[0].pref"),
              "1:mx.target.test/5");
    EXPECT_EQ(script.run("var a = new Inet().mxfind('mail.test', '" + host + "'); var p = [a[0].pref, a[1].pref];"
                         "p.sort(); a.length + ':' + p.join(',')"),
              "2:10,20");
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

// The interface table from Wine's SNMP agent (inetmib1.dll): the loopback
// interface with its address and mask.
TEST(NetworkConfiguration, InterfaceTableNamesTheLoopback)
{
    if (HMODULE agent = LoadLibraryA("inetmib1.dll")) FreeLibrary(agent);
    else GTEST_SKIP() << "no SNMP agent";
    InterfaceTable table = ReadInterfaceTable();
    ASSERT_FALSE(table.records.empty());
    const InterfaceRecord* loopback = nullptr;
    for (const InterfaceRecord& record : table.records)
        if (record.type == 24) loopback = &record;
    ASSERT_NE(loopback, nullptr);
    ASSERT_GE(loopback->address_count, 1u);
    EXPECT_EQ(DottedAddress(loopback->addresses[0]), "127.0.0.1");
    EXPECT_EQ(DottedAddress(loopback->masks[0]), "255.0.0.0");
    InetScript script;
    EXPECT_EQ(script.run("Inet.getIPConfig().ifNum"), std::to_string(table.records.size()));
}

// Run with inetmib1.dll kept from loading (inet_no_snmp_test): no agent
// gives no interface at all.
TEST(NoSnmpAgent, InterfaceTableIsEmpty)
{
    if (HMODULE agent = LoadLibraryA("inetmib1.dll")) {
        FreeLibrary(agent);
        GTEST_SKIP() << "the SNMP agent is there";
    }
    EXPECT_TRUE(ReadInterfaceTable().records.empty());
    InetScript script;
    EXPECT_EQ(script.run("var c = Inet.getIPConfig(); c.ifNum + ' ' + c.ifType(0)"), "0 null");
}

// Name servers configured for an interface of the test prefix's registry
// are read from it, in order, by the reader and by getDNS.
TEST(NetworkConfiguration, NameServersFromTheRegistry)
{
    const std::string interfaces = "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces";
    const std::string name = "{qv-test-" + std::to_string(GetCurrentProcessId()) + "}";
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, (interfaces + "\\" + name).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const char servers[] = "10.1.2.3,10.1.2.4 10.1.2.5";
    RegSetValueExA(key, "NameServer", 0, REG_SZ, (const BYTE*)servers, sizeof servers);
    RegCloseKey(key);

    std::vector<std::string> read;
    for (Ipv4Bytes address : ReadNameServers()) read.push_back(DottedAddress(address));
    InetScript script;
    std::string dns = script.run("Inet.getDNS().join(' ')");

    HKEY parent;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, interfaces.c_str(), 0, KEY_ALL_ACCESS, &parent) == ERROR_SUCCESS) {
        RegDeleteKeyA(parent, name.c_str());
        RegCloseKey(parent);
    }
    auto at = std::find(read.begin(), read.end(), "10.1.2.3");
    ASSERT_NE(at, read.end());
    ASSERT_GE(read.end() - at, 3);
    EXPECT_EQ(at[1], "10.1.2.4");
    EXPECT_EQ(at[2], "10.1.2.5");
    EXPECT_NE(dns.find("10.1.2.3 10.1.2.4 10.1.2.5"), std::string::npos) << dns;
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
