// The JPEG codec (libjpeg): gray files load as 8-bit pictures with a gray
// ramp, others as 24 bits; gray-ramp pictures save as one component.
#pragma once

#include "objects/media/image/image_codec.h"

class CJpegCodec : public CImageCodec {
public:
    int Load(const std::string& path, void** header, void** bits, uint32_t background, int p5, int p6) override;
    // quality: 0 to 100.
    int Save(const std::string& path, const void* header, const void* bits, int quality) override;
};

// An 8-bit picture whose used table entries are (i, i, i).
bool IsGrayPalette(const void* header);
