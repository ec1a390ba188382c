#include "objects/desktop/drive/disk_identity.h"

#include <cstring>

namespace {

// Words first..last as text: each word's high byte, then its low byte,
// into a field that keeps a terminating NUL; trailing blanks are removed.
void identity_text(const uint16_t* words, int first, int last, char* field, size_t field_size)
{
    memset(field, 0, field_size);
    size_t length = 0;
    for (int w = first; w <= last && length + 2 < field_size; ++w) {
        field[length++] = (char)(words[w] >> 8);
        field[length++] = (char)(words[w] & 0xFF);
    }
    length = strlen(field);
    while (length > 0 && field[length - 1] == ' ') field[--length] = '\0';
}

void put32(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) at[i] = (uint8_t)(value >> (8 * i));
}

// SENDCMDINPARAMS: cBufferSize, the eight IDE registers (features, sector
// count, sector number, cylinder low, cylinder high, drive/head, command,
// reserved), bDriveNumber, then reserved bytes.
enum { kRegFeatures = 4, kRegSectorCount, kRegSectorNumber, kRegCylinderLow, kRegCylinderHigh, kRegDriveHead,
       kRegCommand, kDriveNumber = 12 };

const uint8_t kIdentifyDevice = 0xEC;
const uint8_t kIdentifyPacketDevice = 0xA1;

enum { kStatusError = 0x01, kStatusRequest = 0x08, kStatusReady = 0x40 };

// Reads the status port until it shows one of the bits in `any`; the
// status it ended on goes to *status. False on a time-out or when the port
// cannot be read.
bool poll_status(AtaPorts& ports, uint16_t base, uint32_t any, uint32_t* status)
{
    for (int i = 0; i < kPortPollLimit; ++i) {
        if (!ports.read((uint16_t)(base + 7), 1, status)) return false;
        if (*status & any) return true;
    }
    return false;
}

}  // namespace

void identity_store(const uint16_t words[kIdentifyWords], DiskIdentity* identity)
{
    identity_text(words, 27, 46, identity->model, sizeof identity->model);
    identity_text(words, 10, 19, identity->serial, sizeof identity->serial);
    identity_text(words, 23, 26, identity->firmware, sizeof identity->firmware);
    const char* type = (words[0] & 0x80) ? "Removable" : (words[0] & 0x40) ? "Fixed" : "Unknown";
    memset(identity->drive_type, 0, sizeof identity->drive_type);
    memcpy(identity->drive_type, type, strlen(type));
    identity->buffer_size = words[21] * 512u;
    identity->cylinders = words[1];
    identity->heads = words[3];
    identity->sectors = words[6];
    identity->has_data = 1;
}

void identify_words_from_bytes(const uint8_t* bytes, uint16_t words[kIdentifyWords])
{
    for (int w = 0; w < kIdentifyWords; ++w) words[w] = (uint16_t)(bytes[2 * w] | bytes[2 * w + 1] << 8);
}

uint8_t smart_device_map(const uint8_t version[kSmartVersionSize])
{
    return version[3];  // bIDEDeviceMap, after bVersion, bRevision and a reserved byte
}

void smart_identify_command(int drive, uint8_t device_map, uint8_t command[kSmartCommandSize])
{
    memset(command, 0, kSmartCommandSize);
    put32(command, 512);
    command[kRegFeatures] = 0;
    command[kRegSectorCount] = 1;
    command[kRegSectorNumber] = 1;
    command[kRegCylinderLow] = 0;
    command[kRegCylinderHigh] = 0;
    command[kRegDriveHead] = (drive & 1) ? 0xB0 : 0xA0;
    command[kRegCommand] = (device_map >> (4 + drive)) & 1 ? kIdentifyPacketDevice : kIdentifyDevice;
    command[kDriveNumber] = (uint8_t)drive;
}

void scsi_identify_request(int target, uint8_t request[kScsiRequestSize])
{
    memset(request, 0, kScsiRequestSize);
    // SRB_IO_CONTROL: HeaderLength, Signature, Timeout, ControlCode,
    // ReturnCode, Length.
    put32(request, 28);
    memcpy(request + 4, "SCSIDISK", 8);
    put32(request + 12, 10000);
    put32(request + 16, kScsiMiniportIdentify);
    put32(request + 24, 529);
    uint8_t* command = request + 28;
    put32(command, 512);
    command[kRegCommand] = kIdentifyDevice;
    command[kDriveNumber] = (uint8_t)target;
}

bool scsi_answer_has_model(const uint8_t answer[kScsiAnswerSize])
{
    return answer[kScsiIdentifyOffset + 54] != 0;
}

uint16_t ata_command_base(int disk)
{
    static const uint16_t kBases[] = {0x1F0, 0x170, 0x1E8, 0x168};
    return kBases[(disk / 2) & 3];
}

bool ata_identify_by_ports(AtaPorts& ports, int disk, uint16_t words[kIdentifyWords])
{
    uint16_t base = ata_command_base(disk);
    uint32_t status = 0;
    if (!poll_status(ports, base, kStatusReady | kStatusError, &status)) return false;
    if (!ports.write((uint16_t)(base + 6), 1, (disk & 1) ? 0xB0 : 0xA0) ||
        !ports.write((uint16_t)(base + 7), 1, kIdentifyDevice))
        return false;
    // Data is ready once DRDY and DRQ are both set; ERR ends the wait too.
    for (int i = 0;; ++i) {
        if (i == kPortPollLimit || !ports.read((uint16_t)(base + 7), 1, &status) || (status & kStatusError))
            return false;
        if ((status & (kStatusReady | kStatusRequest)) == (kStatusReady | kStatusRequest)) break;
    }
    for (int w = 0; w < kIdentifyWords; ++w) {
        uint32_t word = 0;
        if (!ports.read(base, 2, &word)) return false;
        words[w] = (uint16_t)word;
    }
    return true;
}

int identify_disks(IdentifySources& sources, DiskIdentity table[kIdentifiedDisks])
{
    uint16_t words[kIdentifyWords];
    int stored = 0;
    for (int drive = 0; drive < kIdentifiedDisks; ++drive)
        if (sources.smart_identify(drive, words)) {
            identity_store(words, &table[drive]);
            ++stored;
        }
    if (stored) return stored;
    for (int port = 0; port < 2; ++port)
        for (int target = 0; target < 2; ++target)
            if (sources.scsi_identify(port, target, words)) {
                identity_store(words, &table[target + 2 * port]);
                ++stored;
            }
    if (stored) return stored;
    for (int disk = 0; disk < kPortMethodDisks; ++disk)
        if (ata_identify_by_ports(sources.ports(), disk, words) && disk < kIdentifiedDisks) {
            identity_store(words, &table[disk]);
            ++stored;
        }
    return stored;
}
