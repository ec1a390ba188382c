// The TGA and PCX readers: both read the whole file and decode it from memory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "objects/media/image/image_codec.h"

class CTgaCodec : public CImageCodec {
public:
    int Load(const std::string& path, void** header, void** bits, uint32_t background, int p5, int p6) override;
};

class CPcxCodec : public CImageCodec {
public:
    int Load(const std::string& path, void** header, void** bits, uint32_t background, int p5, int p6) override;
};

// 1 with both blocks made, or 0 with both null.
int ReadTgaData(const uint8_t* data, size_t size, void** header, void** bits);
int ReadPcxData(const uint8_t* data, size_t size, void** header, void** bits);
