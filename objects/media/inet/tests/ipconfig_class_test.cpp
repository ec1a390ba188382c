// IPConfig over a table made here: members, index checks and the object
// that `new IPConfig()` gives.
#include <gtest/gtest.h>

#include "engine/vm/vm.h"
#include "objects/media/inet/tests/inet_script.h"

namespace {

Ipv4Bytes address(uint8_t a, uint8_t b, uint8_t c, uint8_t d) { return a | b << 8 | c << 16 | (uint32_t)d << 24; }

class IPConfigClass : public ::testing::Test {
protected:
    void SetUp() override
    {
        InterfaceTable table;
        // The table is sized for its three interfaces before the rows are added.
        SizeInterfaceTable(&table, 3);
        AddInterfaceRow(&table, {1, 24, 0, 1, "Loopback", ""});
        // The length is given explicitly because the address starts with a zero byte, which would
        // end a C string at once.
        AddInterfaceRow(&table, {2, 6, 0, 1, "Network card", std::string("\x00\x0C\x29\xAB\x10\xFF", 6)});
        AddInterfaceRow(&table, {3, 71, 0, 1, "Radio", ""});
        AddAddressRow(&table, {address(127, 0, 0, 1), 1, address(255, 0, 0, 0)});
        // Address and route rows name an interface by the number in its row, here 2, while scripts
        // count from 0 and reach it as 1.
        for (uint8_t last : {5, 6, 7}) AddAddressRow(&table, {address(192, 168, 0, last), 2, address(255, 255, 255, 0)});
        AddRouteRow(&table, {0, 2, address(192, 168, 0, 1)});
        script.host([&] { ipconfig_make(script.vm, std::move(table), &script.vm->globals[atom_intern(script.vm, "cfg")]); });
    }
    InetScript script;
};

TEST_F(IPConfigClass, MembersDescribeEachInterface)
{
    struct Case {
        const char* source;
        const char* expected;
    } cases[] = {
        {"cfg.ifNum", "3"},
        {"String(cfg)", "[object IPConfig]"},
        {"cfg.ifType(0) + '|' + cfg.ifType(1) + '|' + cfg.ifType(2)", "loopback|ethernet|"},
        {"cfg.ifIP(1).join(',')", "192.168.0.5,192.168.0.6"},  // two addresses at most
        {"cfg.ifIPMask(1).join(',')", "255.255.255.0,255.255.255.0"},
        {"cfg.ifIP(2).length", "0"},
        {"cfg.ifDefaultGateway(1) + '|' + cfg.ifDefaultGateway(0)", "192.168.0.1|"},
        {"cfg.ifMac(1) + '|' + cfg.ifMac(0)", "00-0C-29-AB-10-FF|"},
        {"cfg.ifDesc(1)", "Network card"},
        {"cfg.ifNum = 9; cfg.ifNum", "3"},
    };
    for (const Case& c : cases) EXPECT_EQ(script.run(c.source), c.expected) << c.source;
}

TEST_F(IPConfigClass, IndexesOutsideTheTableAnswerNull)
{
    // An index must be an integer: 1.0 is refused although interface 1 exists, as are a string and
    // a missing argument.
    for (const char* source : {"cfg.ifIP(3)", "cfg.ifIP(-1)", "cfg.ifType('0')", "cfg.ifMac()", "cfg.ifDesc(1.0)"})
        EXPECT_EQ(script.run(source), "null") << source;
}

TEST_F(IPConfigClass, ConstructedObjectHasNoTable)
{
    EXPECT_EQ(script.run("var c = new IPConfig(); typeof c.ifNum"), "undefined");
    EXPECT_NE(script.run("new IPConfig().ifType(0)"), "null");  // the class does not answer
}

}  // namespace
