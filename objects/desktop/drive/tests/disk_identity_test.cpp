// Disk identities: the record made from an IDENTIFY DEVICE block, the
// driver request blocks, the port command sequence against a simulated
// controller, and the order of the three ways.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <map>
#include <vector>

#include "objects/desktop/drive/disk_identity.h"
#include "objects/desktop/drive/tests/identify_device_fixture.h"

namespace {

std::vector<uint16_t> FixtureWords()
{
    std::vector<uint16_t> words(kIdentifyWords);
    identify_words_from_bytes(kIdentifyDeviceFixture, words.data());
    return words;
}

// Sets words first..last to text the way a drive sends it.
void PutText(std::vector<uint16_t>& words, int first, int last, const std::string& text)
{
    std::string padded = text;
    padded.resize((last - first + 1) * 2, ' ');
    for (int w = first; w <= last; ++w)
        words[w] = (uint16_t)((uint8_t)padded[2 * (w - first)] << 8 | (uint8_t)padded[2 * (w - first) + 1]);
}

DiskIdentity Stored(const std::vector<uint16_t>& words)
{
    DiskIdentity identity;
    memset(&identity, 0xCC, sizeof identity);
    identity_store(words.data(), &identity);
    return identity;
}

TEST(DiskIdentity, RecordFromTheFixture)
{
    DiskIdentity disk = Stored(FixtureWords());
    EXPECT_STREQ("QV TESTDISK 250", disk.model);
    EXPECT_STREQ("      QV0123456789", disk.serial);  // leading blanks stay
    EXPECT_STREQ("1.02", disk.firmware);
    EXPECT_STREQ("Fixed", disk.drive_type);
    EXPECT_EQ(0x400u * 512, disk.buffer_size);
    EXPECT_EQ(16383u, disk.cylinders);
    EXPECT_EQ(16u, disk.heads);
    EXPECT_EQ(63u, disk.sectors);
    EXPECT_EQ(1u, disk.has_data);
}

TEST(DiskIdentity, TextsAndTypes)
{
    std::vector<uint16_t> words = FixtureWords();
    PutText(words, 27, 46, std::string(40, 'M'));  // a model that fills its words
    PutText(words, 10, 19, "S1");
    words[25] = 0x4100;  // "A" then a NUL: the text ends there
    words[26] = 0x4242;
    DiskIdentity disk = Stored(words);
    EXPECT_EQ(std::string(40, 'M'), disk.model);
    EXPECT_STREQ("S1", disk.serial);
    EXPECT_STREQ("1.02A", disk.firmware);

    const struct {
        uint16_t word0;
        const char* type;
    } types[] = {{0x0080, "Removable"}, {0x00C0, "Removable"}, {0x0040, "Fixed"}, {0x0000, "Unknown"},
                 {0x8A00, "Unknown"}};
    for (const auto& t : types) {
        words[0] = t.word0;
        EXPECT_STREQ(t.type, Stored(words).drive_type) << t.word0;
    }
    words[21] = 0xFFFF;
    EXPECT_EQ(0xFFFFu * 512, Stored(words).buffer_size);
}

TEST(DiskIdentity, SmartBlocks)
{
    uint8_t version[kSmartVersionSize] = {1, 1, 0, 0x21};
    EXPECT_EQ(0x21, smart_device_map(version));

    uint8_t command[kSmartCommandSize];
    smart_identify_command(0, 0x21, command);
    const uint8_t drive0[kSmartCommandSize] = {0x00, 0x02, 0, 0, 0, 1, 1, 0, 0, 0xA0, 0xEC, 0, 0};
    EXPECT_EQ(0, memcmp(drive0, command, sizeof command));

    // Bit 4 + drive marks a packet device; odd drives are slaves.
    smart_identify_command(1, 0x21, command);
    EXPECT_EQ(0xB0, command[9]);
    EXPECT_EQ(0xA1, command[10]);
    EXPECT_EQ(1, command[12]);
    smart_identify_command(3, 0x0F, command);
    EXPECT_EQ(0xEC, command[10]);
    EXPECT_EQ(3, command[12]);
}

TEST(DiskIdentity, ScsiMiniportBlocks)
{
    uint8_t request[kScsiRequestSize];
    scsi_identify_request(1, request);
    const uint8_t header[28] = {28, 0, 0, 0, 'S', 'C', 'S', 'I', 'D', 'I', 'S', 'K', 0x10, 0x27, 0, 0,
                                0x01, 0x05, 0x1B, 0, 0, 0, 0, 0, 0x11, 0x02, 0, 0};
    EXPECT_EQ(0, memcmp(header, request, sizeof header));
    EXPECT_EQ(0xEC, request[28 + 10]);
    EXPECT_EQ(1, request[28 + 12]);

    uint8_t answer[kScsiAnswerSize] = {};
    EXPECT_FALSE(scsi_answer_has_model(answer));
    memcpy(answer + kScsiIdentifyOffset, kIdentifyDeviceFixture, 512);
    EXPECT_TRUE(scsi_answer_has_model(answer));
}

// Disk controllers on their ports: a present device shows ready, takes
// IDENTIFY DEVICE and then hands out the fixture's words one by one.
class SimulatedControllers : public AtaPorts {
public:
    enum Device { ABSENT, PRESENT, FAILING };
    std::map<int, Device> disks;  // by disk number 0 to 7
    bool reachable = true;
    int reads = 0;

    bool read(uint16_t port, int size, uint32_t* value) override
    {
        ++reads;
        if (!reachable) return false;
        int controller = ControllerOf(port);
        if (controller < 0) return false;
        uint16_t base = ata_command_base(controller * 2);
        int disk = controller * 2 + selected_[controller];
        Device device = disks.count(disk) ? disks[disk] : ABSENT;
        if (port == base + 7 && size == 1) {
            if (device == ABSENT) *value = 0;
            else if (device == FAILING && commanded_[controller]) *value = 0x51;
            else *value = commanded_[controller] ? 0x58 : 0x50;
            return true;
        }
        if (port == base && size == 2 && commanded_[controller]) {
            *value = words_[next_word_[controller]++ % kIdentifyWords];
            return true;
        }
        return false;
    }

    bool write(uint16_t port, int size, uint32_t value) override
    {
        int controller = ControllerOf(port);
        if (!reachable || controller < 0 || size != 1) return false;
        uint16_t base = ata_command_base(controller * 2);
        if (port == base + 6) selected_[controller] = (value & 0x10) ? 1 : 0;
        if (port == base + 7 && value == 0xEC) {
            commanded_[controller] = true;
            next_word_[controller] = 0;
        }
        return true;
    }

private:
    static int ControllerOf(uint16_t port)
    {
        for (int c = 0; c < 4; ++c)
            if (port >= ata_command_base(c * 2) && port <= ata_command_base(c * 2) + 7) return c;
        return -1;
    }

    std::vector<uint16_t> words_ = FixtureWords();
    int selected_[4] = {};
    bool commanded_[4] = {};
    int next_word_[4] = {};
};

TEST(DiskIdentity, PortCommandSequence)
{
    EXPECT_EQ(0x1F0, ata_command_base(0));
    EXPECT_EQ(0x1F0, ata_command_base(1));
    EXPECT_EQ(0x170, ata_command_base(2));
    EXPECT_EQ(0x1E8, ata_command_base(5));
    EXPECT_EQ(0x168, ata_command_base(7));

    SimulatedControllers ports;
    ports.disks = {{0, SimulatedControllers::PRESENT}, {1, SimulatedControllers::PRESENT},
                   {2, SimulatedControllers::FAILING}};
    uint16_t words[kIdentifyWords];
    ASSERT_TRUE(ata_identify_by_ports(ports, 1, words));
    EXPECT_EQ(FixtureWords(), std::vector<uint16_t>(words, words + kIdentifyWords));
    EXPECT_FALSE(ata_identify_by_ports(ports, 2, words));  // ERR after the command

    // A controller that never shows ready is given up after the poll limit.
    ports.reads = 0;
    EXPECT_FALSE(ata_identify_by_ports(ports, 6, words));
    EXPECT_EQ(kPortPollLimit, ports.reads);

    // Unreachable ports end at the first access.
    ports.reachable = false;
    ports.reads = 0;
    EXPECT_FALSE(ata_identify_by_ports(ports, 1, words));
    EXPECT_EQ(1, ports.reads);
}

// Sources whose SMART and SCSI answers are set by the test.
class ScriptedSources : public IdentifySources {
public:
    std::vector<int> smart_drives;
    std::vector<std::pair<int, int>> scsi_targets;
    std::vector<std::string> asked;
    SimulatedControllers controllers;

    bool smart_identify(int drive, uint16_t words[kIdentifyWords]) override
    {
        asked.push_back("smart " + std::to_string(drive));
        return Answer(std::find(smart_drives.begin(), smart_drives.end(), drive) != smart_drives.end(), words);
    }
    bool scsi_identify(int port, int target, uint16_t words[kIdentifyWords]) override
    {
        asked.push_back("scsi " + std::to_string(port) + ":" + std::to_string(target));
        auto key = std::make_pair(port, target);
        return Answer(std::find(scsi_targets.begin(), scsi_targets.end(), key) != scsi_targets.end(), words);
    }
    AtaPorts& ports() override { return controllers; }

private:
    static bool Answer(bool found, uint16_t words[kIdentifyWords])
    {
        if (found) identify_words_from_bytes(kIdentifyDeviceFixture, words);
        return found;
    }
};

std::vector<int> Filled(const DiskIdentity (&table)[kIdentifiedDisks])
{
    std::vector<int> filled;
    for (int i = 0; i < kIdentifiedDisks; ++i)
        if (table[i].has_data) filled.push_back(i);
    return filled;
}

TEST(DiskIdentity, MethodsInTurn)
{
    {
        ScriptedSources sources;
        sources.smart_drives = {2};
        DiskIdentity table[kIdentifiedDisks] = {};
        EXPECT_EQ(1, identify_disks(sources, table));
        EXPECT_EQ(std::vector<int>{2}, Filled(table));
        EXPECT_EQ(4u, sources.asked.size());  // SMART found one: the others are not asked
        EXPECT_STREQ("QV TESTDISK 250", table[2].model);
    }
    {
        // Record = target + 2 x port.
        ScriptedSources sources;
        sources.scsi_targets = {{1, 0}, {0, 1}};
        DiskIdentity table[kIdentifiedDisks] = {};
        EXPECT_EQ(2, identify_disks(sources, table));
        EXPECT_EQ((std::vector<int>{1, 2}), Filled(table));
        EXPECT_EQ(8u, sources.asked.size());
    }
    {
        // The ports come last; disks 4 to 7 are asked but not kept.
        ScriptedSources sources;
        sources.controllers.disks = {{2, SimulatedControllers::PRESENT}, {3, SimulatedControllers::PRESENT},
                                     {4, SimulatedControllers::PRESENT}, {5, SimulatedControllers::PRESENT}};
        DiskIdentity table[kIdentifiedDisks] = {};
        EXPECT_EQ(2, identify_disks(sources, table));
        EXPECT_EQ((std::vector<int>{2, 3}), Filled(table));
    }
    {
        ScriptedSources sources;
        sources.controllers.reachable = false;
        DiskIdentity table[kIdentifiedDisks] = {};
        EXPECT_EQ(0, identify_disks(sources, table));
        EXPECT_TRUE(Filled(table).empty());
    }
}

}  // namespace
