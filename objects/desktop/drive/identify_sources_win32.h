// The system's ways to the identify words of physical disks: the SMART and
// SCSI miniport driver interfaces and direct port access.
#pragma once

#include <memory>

#include "objects/desktop/drive/disk_identity.h"

class Win32IdentifySources : public IdentifySources {
public:
    Win32IdentifySources();
    bool smart_identify(int drive, uint16_t words[kIdentifyWords]) override;
    bool scsi_identify(int port, int target, uint16_t words[kIdentifyWords]) override;
    AtaPorts& ports() override { return *ports_; }

private:
    std::unique_ptr<AtaPorts> ports_;
};
