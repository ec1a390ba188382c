// The TIFF codec (libtiff): one directory (p5) of a file as a 24-bit
// picture, turned upright by its Orientation tag.
#pragma once

#include "objects/media/image/image_codec.h"

class CTiffCodec : public CImageCodec {
public:
    int Load(const std::string& path, void** header, void** bits, uint32_t background, int p5, int p6) override;
    // The directories in the file; 0 when it cannot be opened.
    int GetFrameCount(const std::string& path) override;
};
