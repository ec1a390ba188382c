// The identity of physical IDE/ATA disks, read with the ATA IDENTIFY
// DEVICE command: the record kept per disk, the request and answer blocks
// of the two driver interfaces, the command sequence over the controller's
// ports, and the order in which the three ways are tried. The system calls
// sit behind IdentifySources, so all of this runs and is tested anywhere.
#pragma once

#include <cstddef>
#include <cstdint>

enum : int {
    kIdentifyWords = 256,
    kIdentifiedDisks = 4,  // records exist for physical disks 0 to 3
    kPortMethodDisks = 8,  // four controllers, master and slave
    kPortPollLimit = 99999,
};

// One disk's record (the layout of the identify table).
struct DiskIdentity {
    char model[44];
    char serial[24];
    char firmware[12];
    char drive_type[12];
    uint32_t buffer_size;
    uint32_t cylinders;
    uint32_t heads;
    uint32_t sectors;
    uint32_t has_data;
};
static_assert(sizeof(DiskIdentity) == 112, "the identify table's record is 112 bytes");

// Fills the record from the 256 identify words: the texts from their
// byte-swapped words without trailing blanks, the geometry, the buffer size
// in bytes and the drive type; marks it as holding data.
void identity_store(const uint16_t words[kIdentifyWords], DiskIdentity* identity);

// The 256 words of a 512-byte identify block (little-endian words).
void identify_words_from_bytes(const uint8_t* bytes, uint16_t words[kIdentifyWords]);

// SMART_GET_VERSION and SMART_RCV_DRIVE_DATA: the 24-byte version answer,
// the 32-byte command block and the 528-byte answer (a 16-byte status
// header, then the identify block).
enum : uint32_t { kSmartGetVersion = 0x74080, kSmartReceiveDriveData = 0x7C088 };
enum : size_t { kSmartVersionSize = 24, kSmartCommandSize = 32, kSmartAnswerSize = 528, kSmartAnswerHeader = 16 };
uint8_t smart_device_map(const uint8_t version[kSmartVersionSize]);
// The IDENTIFY command for the drive: IDENTIFY PACKET DEVICE (0xA1) when
// the map marks the drive as a packet device (bit 4 + drive), else 0xEC.
void smart_identify_command(int drive, uint8_t device_map, uint8_t command[kSmartCommandSize]);

// IOCTL_SCSI_MINIPORT with IOCTL_SCSI_MINIPORT_IDENTIFY: 60 bytes in (the
// SRB_IO_CONTROL header, then the command block), 557 out (the header, the
// 16-byte status header, the identify block).
enum : uint32_t { kScsiMiniport = 0x4D008, kScsiMiniportIdentify = 0x1B0501 };
enum : size_t { kScsiRequestSize = 60, kScsiAnswerSize = 557, kScsiIdentifyOffset = 28 + 16 };
void scsi_identify_request(int target, uint8_t request[kScsiRequestSize]);
// Whether the answer carries a model number (byte 54 of the identify data).
bool scsi_answer_has_model(const uint8_t answer[kScsiAnswerSize]);

// Byte, word or double-word access to the disk controllers' ports; false
// when the access cannot be made.
class AtaPorts {
public:
    virtual ~AtaPorts() = default;
    virtual bool read(uint16_t port, int size, uint32_t* value) = 0;
    virtual bool write(uint16_t port, int size, uint32_t value) = 0;
};

// The command-block base port of a disk in the port method (disk / 2 picks
// the controller).
uint16_t ata_command_base(int disk);
// IDENTIFY DEVICE through the ports: false when the controller never shows
// ready, reports an error, or a port cannot be reached.
bool ata_identify_by_ports(AtaPorts& ports, int disk, uint16_t words[kIdentifyWords]);

// The three ways to a disk's identify words.
class IdentifySources {
public:
    virtual ~IdentifySources() = default;
    // SMART on physical drive 0 to 3: false when it gives nothing.
    virtual bool smart_identify(int drive, uint16_t words[kIdentifyWords]) = 0;
    // The SCSI miniport of port 0 or 1 for target 0 or 1.
    virtual bool scsi_identify(int port, int target, uint16_t words[kIdentifyWords]) = 0;
    virtual AtaPorts& ports() = 0;
};

// Tries SMART, then the SCSI miniport, then the ports, each only when the
// ones before stored nothing; answers how many records it stored.
int identify_disks(IdentifySources& sources, DiskIdentity table[kIdentifiedDisks]);
