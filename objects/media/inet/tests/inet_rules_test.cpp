// The portable rules of the internet classes: address texts, DNS messages,
// echo packets, the interface table and the name-server sources.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "objects/media/inet/address_text.h"
#include "objects/media/inet/dns_mx.h"
#include "objects/media/inet/echo_packet.h"
#include "objects/media/inet/interface_table.h"
#include "objects/media/inet/name_servers.h"
#include "objects/media/inet/transfer_rules.h"

namespace {

using Bytes = std::vector<uint8_t>;

Ipv4Bytes address(uint8_t a, uint8_t b, uint8_t c, uint8_t d) { return a | b << 8 | c << 16 | (uint32_t)d << 24; }

// Every part but the last fills one byte, and the last fills all that remain: 513 is 0x0201 and
// gives 2 and 1, while 3232235777 is 0xC0A80101. A leading zero means octal, which rules out 08,
// and 4294967296 is one more than 32 bits hold.
TEST(AddressText, ParsesTheClassicForms)
{
    struct Case {
        const char* text;
        Ipv4Bytes expected;
    } cases[] = {
        {"192.168.1.20", address(192, 168, 1, 20)},
        {"0.0.0.0", 0},
        {"10.1.513", address(10, 1, 2, 1)},       // last part fills two bytes
        {"127.1", address(127, 0, 0, 1)},          // and three
        {"0x7f.0.0.01", address(127, 0, 0, 1)},    // hexadecimal and octal parts
        {"3232235777", address(192, 168, 1, 1)},   // one 32-bit number
        {"", kInvalidAddress},
        {"1.2.3.4.5", kInvalidAddress},
        {"256.1.1.1", kInvalidAddress},
        {"1.2.3.256", kInvalidAddress},
        {"1.2.3.", kInvalidAddress},
        {"1..3.4", kInvalidAddress},
        {"08.1.1.1", kInvalidAddress},
        {"host.example", kInvalidAddress},
        {"4294967296", kInvalidAddress},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseAddressText(c.text), c.expected) << c.text;
    EXPECT_EQ(DottedAddress(address(10, 0, 255, 7)), "10.0.255.7");
}

TEST(AddressText, HardwareAddressIsUpperCaseHexPairs)
{
    const uint8_t mac[] = {0x00, 0x0C, 0x29, 0xAB, 0x10, 0xFF};
    EXPECT_EQ(HardwareAddressText(mac, sizeof mac), "00-0C-29-AB-10-FF");
    // A length of zero gives an empty text, with no stray separator.
    EXPECT_EQ(HardwareAddressText(mac, 0), "");
}

TEST(DnsQuery, LabelsTheDomainAfterTheHeader)
{
    Bytes query;
    ASSERT_TRUE(BuildDnsMxQuery("a.bc", &query));
    // The 12-byte header holds the identifier, flags 0x0100 asking for recursion, one question and
    // three zero counts. After it come the labels, each led by its length, a zero byte, type 15
    // (MX) and class 1 (Internet).
    Bytes expected = {0x5A, 0x5A, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 'a', 2, 'b', 'c', 0, 0, 15, 0, 1};
    EXPECT_EQ(query, expected);
    Bytes rooted;
    ASSERT_TRUE(BuildDnsMxQuery("a.bc.", &rooted));
    // A trailing dot marks the root and must not add an empty label.
    EXPECT_EQ(rooted, expected);
    for (const char* bad : {"", ".", "a..b", ".a"}) EXPECT_FALSE(BuildDnsMxQuery(bad, &query)) << bad;
    // A label may hold at most 63 bytes, because the top two bits of its length byte mark a
    // pointer; both sides of that limit are tested.
    EXPECT_FALSE(BuildDnsMxQuery(std::string(64, 'x') + ".com", &query));
    EXPECT_TRUE(BuildDnsMxQuery(std::string(63, 'x') + ".com", &query));
}

// A small answer builder: header, one question, then records.
struct Answer {
    Bytes bytes;
    explicit Answer(uint16_t answers)
    {
        // Flags 0x8180 mark a response. The answer count is written as given and not checked
        // against the records added later, which lets a test state a false count.
        bytes = {0x5A, 0x5A, 0x81, 0x80, 0, 1, (uint8_t)(answers >> 8), (uint8_t)answers, 0, 0, 0, 0};
        name({"mail", "test"});  // offset 12
        put16(15);
        put16(1);
    }
    void put16(uint16_t v)
    {
        // DNS numbers are sent with the high byte first.
        bytes.push_back((uint8_t)(v >> 8));
        bytes.push_back((uint8_t)v);
    }
    // Writes the labels and then ends the name either with a zero byte or with a two-byte pointer
    // to an earlier offset. Pointer 12 becomes 0xC00C, its top two bits being the pointer mark.
    void name(std::initializer_list<const char*> labels, int pointer = -1)
    {
        for (const char* label : labels) {
            bytes.push_back((uint8_t)strlen(label));
            bytes.insert(bytes.end(), label, label + strlen(label));
        }
        if (pointer >= 0) put16((uint16_t)(0xC000 | pointer));
        else bytes.push_back(0);
    }
    // A record named by a pointer to the question; data as given.
    void record(uint16_t type, const Bytes& data)
    {
        // Name pointer, type, class, time to live and data length take 2 + 2 + 2 + 4 + 2 = 12
        // bytes before the data. The tests that compute an offset inside a record rely on this.
        put16(0xC00C);
        put16(type);
        put16(1);
        // This and the next value are the two halves of the 32-bit time to live, 300 seconds.
        put16(0);
        put16(300);
        put16((uint16_t)data.size());
        bytes.insert(bytes.end(), data.begin(), data.end());
    }
    void mx(uint16_t preference, std::initializer_list<const char*> labels, int pointer = -1)
    {
        // A second Answer serves as a plain byte writer. Its header and question are cleared, so
        // the record's length covers just the preference and the name.
        Answer data(0);
        data.bytes.clear();
        data.put16(preference);
        data.name(labels, pointer);
        record(15, data.bytes);
    }
};

// Flattens the result into one text so that order, preferences and names are compared at once;
// "malformed" stands for a refused message.
std::string parsed(const Bytes& message)
{
    std::vector<MxRecord> records;
    if (!ParseDnsMxAnswers(message.data(), message.size(), &records)) return "malformed";
    std::string text;
    for (const MxRecord& r : records) text += std::to_string(r.preference) + " " + r.exchange + ";";
    return text;
}

TEST(DnsAnswer, ReadsMxRecordsInOrderAndSkipsOthers)
{
    Answer a(4);
    // The CNAME and the address record must be stepped over by their data length without ending
    // the list or adding to it.
    a.record(5, {3, 'w', 'w', 'w', 0xC0, 12});  // a CNAME first
    a.mx(10, {"mx1"}, 12);                       // compressed: mx1.mail.test
    a.mx(20, {"backup", "example", "org"});
    a.record(1, {127, 0, 0, 1});
    EXPECT_EQ(parsed(a.bytes), "10 mx1.mail.test;20 backup.example.org;");
}

TEST(DnsAnswer, RefusesMalformedMessages)
{
    // Three bytes cannot even hold the 12-byte header.
    EXPECT_EQ(parsed({1, 2, 3}), "malformed");

    Answer truncated(1);
    truncated.mx(10, {"mx"});
    // Removes the zero byte that ends the exchange name, while the record's length still counts
    // it.
    truncated.bytes.pop_back();
    EXPECT_EQ(parsed(truncated.bytes), "malformed");

    Answer overcounted(2);  // says two answers, holds one
    overcounted.mx(10, {"mx"});
    EXPECT_EQ(parsed(overcounted.bytes), "malformed");

    Answer self_pointer(1);
    // The header and question take 27 bytes, then 12 bytes lead the record's data and 2 hold the
    // preference, so the name starts at offset 41 and points to itself.
    size_t at = self_pointer.bytes.size() + 12 + 2;  // where the exchange name starts
    self_pointer.mx(10, {}, (int)at);
    EXPECT_EQ(parsed(self_pointer.bytes), "malformed");

    Answer loop(1);  // a label and a pointer back to it, over and over
    at = loop.bytes.size() + 12 + 2;
    // Each turn reads a real label before jumping back, so refusing only pointers to themselves
    // would not end this loop.
    loop.mx(10, {"x"}, (int)at);
    EXPECT_EQ(parsed(loop.bytes), "malformed");

    Answer long_name(1);  // 5 labels of 63 bytes: over 255 characters
    std::string label(63, 'a');
    const char* l = label.c_str();
    // Five labels and four dots make 5 * 63 + 4 = 319 characters.
    long_name.mx(10, {l, l, l, l, l});
    EXPECT_EQ(parsed(long_name.bytes), "malformed");

    Answer short_data(1);
    // The data holds the preference and no byte of a name.
    short_data.record(15, {0, 10});
    EXPECT_EQ(parsed(short_data.bytes), "malformed");

    Answer name_past_data(1);  // the exchange runs past its record's data
    // The data length is 5, but the label claims three letters and only two fit. The missing bytes
    // follow in the message, so only a check against the record's own end can refuse this.
    name_past_data.record(15, {0, 10, 3, 'a', 'b'});
    name_past_data.bytes.insert(name_past_data.bytes.end(), {'c', 0});
    EXPECT_EQ(parsed(name_past_data.bytes), "malformed");
}

TEST(DnsName, PointerEndsTheNameTwoBytesOnAndLongestNameFits)
{
    // "com" lies at 0 to 4 and "www" starts at 5, followed by a pointer to 0 in bytes 9 and 10.
    // Reading must go on at 11, after the pointer, and not after the place it led to.
    Bytes message = {3, 'c', 'o', 'm', 0, 3, 'w', 'w', 'w', 0xC0, 0};
    size_t at = 5;
    std::string name;
    ASSERT_TRUE(ReadDnsName(message.data(), message.size(), &at, &name));
    EXPECT_EQ(name, "www.com");
    EXPECT_EQ(at, 11u);

    Bytes longest;  // 4 labels: 63+63+63+62 characters and 3 dots = 254
    for (int n : {63, 63, 63, 62}) {
        longest.push_back((uint8_t)n);
        longest.insert(longest.end(), (size_t)n, 'a');
    }
    longest.push_back(0);
    at = 0;
    ASSERT_TRUE(ReadDnsName(longest.data(), longest.size(), &at, &name));
    EXPECT_EQ(name.size(), 254u);
}

TEST(EchoPacket, RequestCarriesAValidChecksum)
{
    uint8_t request[kEchoRequestSize];
    BuildEchoRequest(0x1234, 7, 0xDEADBEEF, request);
    // Type 8 with code 0 is an echo request.
    EXPECT_EQ(request[0], 8);
    EXPECT_EQ(request[1], 0);
    EXPECT_EQ(InternetChecksum(request, sizeof request), 0);  // a correct sum checks to zero
    // The filler starts at byte 12, after the 8-byte ICMP header and the 4-byte send tick.
    for (size_t i = 0; i < kEchoDataSize; ++i) EXPECT_EQ(request[12 + i], 0x20 + i);

    const uint8_t odd[] = {0x01, 0x02, 0x03};  // the odd last byte is added alone
    uint16_t word;
    memcpy(&word, odd, 2);
    // The first two bytes are read in the machine's order, as the sum does. On a little-endian
    // machine that is 0x0201 + 0x03 = 0x0204, whose complement is 0xFDFB.
    EXPECT_EQ(InternetChecksum(odd, 3), (uint16_t)~(word + 0x03));
}

TEST(EchoPacket, RepliesAreMatchedByTypeAndIdentifier)
{
    uint8_t request[kEchoRequestSize];
    BuildEchoRequest(0x4321, 2, 5000, request);
    // 0x45 means IP version 4 with a header of five 32-bit words, hence the ICMP part at offset
    // 20.
    uint8_t datagram[20 + kEchoRequestSize] = {0x45};
    datagram[8] = 64;  // TTL
    memcpy(datagram + 20, request, sizeof request);
    // Only the type is changed, so the checksum is still the request's; the reader is expected to
    // accept the datagram all the same.
    datagram[20] = 0;  // echo reply

    EchoReply reply;
    ASSERT_TRUE(ReadEchoReply(datagram, sizeof datagram, 0x4321, &reply));
    EXPECT_EQ(reply.ttl, 64);
    EXPECT_EQ(reply.sequence, 2);
    EXPECT_EQ(reply.send_tick, 5000u);
    EXPECT_EQ(RawReplyText(address(127, 0, 0, 1), 3, reply),
              "Reply from 127.0.0.1: bytes=32 time=3ms TTL=64 icmp_seq=2");

    EXPECT_FALSE(ReadEchoReply(datagram, sizeof datagram, 0x9999, &reply));  // someone else's
    // 31 bytes leave 11 after the IP header, one short of the ICMP header and send tick.
    EXPECT_FALSE(ReadEchoReply(datagram, 31, 0x4321, &reply));              // too short
    // Pinging the own machine lets a raw socket see the outgoing request too; it has the right
    // identifier, so the type alone tells it from the reply.
    datagram[20] = 8;
    EXPECT_FALSE(ReadEchoReply(datagram, sizeof datagram, 0x4321, &reply));  // our own request
}

// The texts are compared character for character, including the two line breaks that end the
// starting text.
TEST(EchoPacket, EventTexts)
{
    EXPECT_EQ(UnknownHostText("nowhere"), "Unkown host nowhere");
    EXPECT_EQ(RawPingStartText("here", address(10, 0, 0, 2)), "Pinging here [10.0.0.2]: with 32 bytes of data:\n\n");
    EXPECT_EQ(IcmpReplyText(address(10, 0, 0, 2), 12, 128), "Reply from 10.0.0.2: bytes=32 time=12ms TTL=128");
}

TEST(InterfaceTable, RowsFillRecordsAddressesAndGateways)
{
    InterfaceTable table;
    // The table is sized first and rows only fill the places it has, so the third row below finds
    // none and is dropped.
    SizeInterfaceTable(&table, 2);
    AddInterfaceRow(&table, {1, 24, 10000000, 1, "lo", ""});
    // The hardware address starts with a zero byte, so its length of 6 is given; without it the
    // string would end up empty. The 300-character description must be cut to kDescriptionLimit.
    AddInterfaceRow(&table, {7, 6, 100000000, 1, std::string(300, 'd'), std::string("\x00\x0C\x29\xAB\x10\xFF", 6)});
    AddInterfaceRow(&table, {9, 6, 0, 1, "beyond the count", ""});
    ASSERT_EQ(table.records.size(), 2u);
    EXPECT_EQ(table.records[1].description.size(), kDescriptionLimit);
    EXPECT_EQ(table.records[1].hardware_length, 6u);

    // Address rows find their record by the interface number, here 7, and not by position: that
    // interface sits in records[1].
    for (uint8_t last : {1, 2, 3}) AddAddressRow(&table, {address(10, 0, 0, last), 7, address(255, 0, 0, 0)});
    AddAddressRow(&table, {address(127, 0, 0, 1), 1, address(255, 0, 0, 0)});
    AddAddressRow(&table, {address(1, 1, 1, 1), 42, 0});  // no such interface
    EXPECT_EQ(table.records[1].address_count, 2u);         // the third address is dropped
    EXPECT_EQ(table.records[1].addresses[1], address(10, 0, 0, 2));
    EXPECT_EQ(table.records[0].mask_count, 1u);

    AddRouteRow(&table, {address(10, 0, 0, 0), 7, address(10, 0, 0, 254)});  // not a default route
    EXPECT_FALSE(table.records[1].has_gateway);
    AddRouteRow(&table, {0, 7, address(10, 0, 0, 1)});
    AddRouteRow(&table, {0, 7, address(10, 0, 0, 9)});  // a later default route wins
    EXPECT_TRUE(table.records[1].has_gateway);
    EXPECT_EQ(table.records[1].gateway, address(10, 0, 0, 9));
    EXPECT_FALSE(table.records[0].has_gateway);

    // Sizing again discards the earlier records, and a table of size zero accepts no row.
    SizeInterfaceTable(&table, 0);  // an agent that counts no interface leaves no record
    EXPECT_TRUE(table.records.empty());
    AddInterfaceRow(&table, {1, 24, 0, 1, "lo", ""});
    EXPECT_TRUE(table.records.empty());
}

TEST(InterfaceTable, TypeNamesAndColumns)
{
    EXPECT_STREQ(InterfaceTypeName(6), "ethernet");
    EXPECT_STREQ(InterfaceTypeName(24), "loopback");
    EXPECT_STREQ(InterfaceTypeName(9), "token ring");
    // A type without a name gives an empty text, not a null pointer.
    EXPECT_STREQ(InterfaceTypeName(71), "");
    const uint32_t column[] = {1, 3, 6, 1, 2, 1, 2, 2, 1, 2};
    const uint32_t row[] = {1, 3, 6, 1, 2, 1, 2, 2, 1, 2, 5};
    const uint32_t next_column[] = {1, 3, 6, 1, 2, 1, 2, 2, 1, 3, 1};
    // A row's identifier is the column's ten numbers followed by at least one more that names the
    // instance.
    EXPECT_TRUE(OidInColumn(row, 11, column, 10));
    // Just as long as the row above, but its tenth number is 3 instead of 2, so it belongs to the
    // next column.
    EXPECT_FALSE(OidInColumn(next_column, 11, column, 10));
    EXPECT_FALSE(OidInColumn(column, 10, column, 10));  // the column itself is not a row
}

// Builds a cell that carries a number, bytes or both; the instance is what ties it to a row.
SnmpCell cell(std::vector<uint32_t> instance, uint32_t number, std::string bytes = "")
{
    SnmpCell c;
    c.instance = std::move(instance);
    c.number = number;
    c.bytes = std::move(bytes);
    return c;
}

// Rows follow the first column; a column the agent leaves out, or leaves
// short, gives empty cells instead of shifting later rows.
TEST(SnmpTable, RowsAlignByInstance)
{
    std::vector<SnmpColumnCells> columns = {
        {cell({1}, 1), cell({2}, 2), cell({5}, 5)},
        {cell({1}, 0, "lo"), cell({5}, 0, "eth0")},
        {},
    };
    auto rows = SnmpTableRows(columns);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][1].bytes, "lo");
    // The second column has no cell for instance 2. Filling it by position would put "eth0" here
    // instead of in the row for instance 5.
    EXPECT_EQ(rows[1][1].bytes, "");
    EXPECT_EQ(rows[2][1].bytes, "eth0");
    EXPECT_EQ(rows[2][2].number, 0u);
    // The length is given because the address contains zero bytes.
    EXPECT_EQ(SnmpCellAddress(cell({}, 0, std::string("\x0A\x00\x00\x01", 4))), address(10, 0, 0, 1));
    // Three bytes are no IPv4 address and give 0.
    EXPECT_EQ(SnmpCellAddress(cell({}, 0, "abc")), 0u);
    EXPECT_TRUE(SnmpTableRows({}).empty());
}

TEST(NameServers, RegistryTextSplitsAtEverySeparator)
{
    std::vector<Ipv4Bytes> list;
    AppendNameServerText("10.0.0.1,10.0.0.2 10.0.0.3", &list);
    AppendNameServerText(" 10.0.0.1;\tbogus, ", &list);
    std::vector<Ipv4Bytes> expected = {address(10, 0, 0, 1), address(10, 0, 0, 2), address(10, 0, 0, 3),
                                       address(10, 0, 0, 1), kInvalidAddress};
    EXPECT_EQ(list, expected);
}

// Writes a number in the machine's byte order, growing the block first; the gap up to it is filled
// with zeros.
void put32(Bytes* block, size_t at, uint32_t value)
{
    if (block->size() < at + 4) block->resize(at + 4);
    memcpy(block->data() + at, &value, 4);
}

TEST(NameServers, DhcpBlockAddsNewAddressesWithinBounds)
{
    Bytes block;
    // With 44-byte entries from offset 32, the three entries start at 32, 76 and 120.
    put32(&block, 0, 3);        // three adapters
    put32(&block, 32, 8);       // adapter 0: two addresses at 120
    put32(&block, 36, 120);
    put32(&block, 76, 8);       // adapter 1: one repeated, one new, at 128
    put32(&block, 80, 124);
    put32(&block, 120, address(10, 0, 0, 1));
    put32(&block, 124, address(10, 0, 0, 2));
    put32(&block, 128, address(10, 0, 0, 3));
    // adapter 2's entry (offset 120) lies in the address area: length 10.0.0.1 is out of bounds
    std::vector<Ipv4Bytes> list;
    EXPECT_TRUE(AppendDhcpNameServers(block.data(), block.size(), &list));
    std::vector<Ipv4Bytes> expected = {address(10, 0, 0, 1), address(10, 0, 0, 2), address(10, 0, 0, 3)};
    EXPECT_EQ(list, expected);

    Bytes none;
    // The block is only 4 bytes long, so the walk must stop at the first entry and not run through
    // two billion of them.
    put32(&none, 0, 0x7FFFFFFF);  // a count far beyond the block
    list.clear();
    EXPECT_FALSE(AppendDhcpNameServers(none.data(), none.size(), &list));
    // Two bytes are too few even for the adapter count.
    EXPECT_FALSE(AppendDhcpNameServers(none.data(), 2, &list));

    Bytes many;  // more than the list holds
    put32(&many, 0, 1);
    // The 80 bytes hold 20 different addresses, of which the first 16 are kept.
    put32(&many, 32, 4 * 20);
    put32(&many, 36, 100);
    for (uint32_t i = 0; i < 20; ++i) put32(&many, 100 + 4 * i, address(10, 1, 0, (uint8_t)i));
    list.clear();
    EXPECT_TRUE(AppendDhcpNameServers(many.data(), many.size(), &list));
    EXPECT_EQ(list.size(), kDhcpListLimit);
}

// The form with two backslashes is cut like the one with slashes, a host without either stays as
// it is, and a port is kept as part of the host.
TEST(TransferRules, FtpHostDropsItsScheme)
{
    struct Case {
        const char* given;
        const char* host;
    } cases[] = {
        {"ftp://files.example", "files.example"},
        {"x://y://z", "y://z"},  // only up to the first "://"
        {"c:\\\\server", "server"},
        {"files.example", "files.example"},
        {"files.example:21", "files.example:21"},
    };
    for (const Case& c : cases) EXPECT_EQ(StripFtpHostScheme(c.given), c.host) << c.given;
}

// A line break ends an FTP command, so a name holding one would send the rest, such as "DELE b",
// as a command of its own. Either character alone is refused too, while an empty text is accepted.
TEST(TransferRules, LineBreaksNeverGoIntoACommand)
{
    EXPECT_TRUE(FtpTextFitsCommand("sub dir/file name.txt"));
    EXPECT_TRUE(FtpTextFitsCommand(""));
    for (const char* text : {"a\r\nDELE b", "a\nb", "a\rb", "\r"}) EXPECT_FALSE(FtpTextFitsCommand(text)) << text;
}

TEST(TransferRules, ProxyPercentAndBuffers)
{
    // No proxy text means the system's own settings; the word DIRECT, in either case shown, means
    // none, and other text names a proxy.
    EXPECT_EQ(FtpProxyAccess(""), kProxyPreconfig);
    EXPECT_EQ(FtpProxyAccess("DIRECT"), kProxyDirect);
    EXPECT_EQ(FtpProxyAccess("Direct"), kProxyDirect);
    EXPECT_EQ(FtpProxyAccess("proxy.example:8080"), kProxyNamed);
    // 512 * 100 / 1500 is 34.13, and the fraction is dropped.
    EXPECT_EQ(TransferPercent(512, 1500), 34);
    EXPECT_EQ(TransferPercent(1500, 1500), 100);
    // An empty transfer counts as complete, which also avoids dividing by zero.
    EXPECT_EQ(TransferPercent(0, 0), 100);
    // These sizes do not fit in 32 bits, so the percentage has to be worked out with a wider type.
    EXPECT_EQ(TransferPercent(1ull << 40, 1ull << 41), 50);
    // The buffer is one byte more than the length given, but at least 20: 4 and 19 both give 20,
    // and 26 gives 27.
    EXPECT_EQ(CustomHeaderBufferSize(4), 20u);
    EXPECT_EQ(CustomHeaderBufferSize(19), 20u);
    EXPECT_EQ(CustomHeaderBufferSize(26), 27u);
    // This moment is 1000000000 seconds after the start of 1970, and the result is in
    // milliseconds. The next line shows that months count from 1 and that the last argument adds
    // milliseconds.
    EXPECT_EQ(CalendarTimeValue(2001, 9, 9, 1, 46, 40, 0), 1000000000000.0);
    EXPECT_EQ(CalendarTimeValue(1970, 1, 1, 0, 0, 0, 5), 5.0);
}

}  // namespace
