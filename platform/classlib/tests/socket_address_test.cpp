// The text form of IPv4 addresses: every form the system reads, and what
// must be refused rather than taken for an address (host names among them).
#include <gtest/gtest.h>

#include "socket_address.h"

namespace {

TEST(SocketAddress, ReadsEveryNumericForm) {
  struct Case {
    const char* text;
    uint32_t address;
  } cases[] = {
      {"127.0.0.1", 0x7F000001},     {"0.0.0.0", 0},
      {"255.255.255.255", 0xFFFFFFFF},  // the broadcast address is an address too
      {"192.168.1.20", 0xC0A80114},  {"127.1", 0x7F000001},
      {"10.1.2", 0x0A010002},        {"10.1.65535", 0x0A01FFFF},
      {"3232235777", 0xC0A80101},    {"0x7f.0.0.1", 0x7F000001},
      {"0177.0.0.01", 0x7F000001},   {"0XFF.0.0.0", 0xFF000000},
  };
  for (const Case& c : cases) {
    uint32_t address = 0;
    EXPECT_TRUE(classlib::ParseIPv4Address(c.text, &address)) << c.text;
    EXPECT_EQ(address, c.address) << c.text;
  }
}

TEST(SocketAddress, RefusesWhatIsNoAddress) {
  const char* cases[] = {
      "",          "localhost",   "1.2.3.4.5", "256.0.0.1", "1.2.3.256", "1.2.65536", "1.16777216",
      "4294967296", "1..2.3",     "1.2.3.",    ".1.2.3",    "0x",        "08.0.0.1",  "1.2.3.4 ",
      "-1.2.3.4",  "99999999999999999999",
  };
  for (const char* text : cases) {
    uint32_t address = 0x12345678;
    EXPECT_FALSE(classlib::ParseIPv4Address(text, &address)) << text;
  }
  uint32_t address;
  EXPECT_FALSE(classlib::ParseIPv4Address(nullptr, &address));
}

TEST(SocketAddress, FormatsDottedQuads) {
  EXPECT_EQ(classlib::FormatIPv4Address(0x7F000001), "127.0.0.1");
  EXPECT_EQ(classlib::FormatIPv4Address(0), "0.0.0.0");
  EXPECT_EQ(classlib::FormatIPv4Address(0xFFFFFFFF), "255.255.255.255");
  EXPECT_EQ(classlib::FormatIPv4Address(0xC0A80114), "192.168.1.20");
}

}  // namespace
