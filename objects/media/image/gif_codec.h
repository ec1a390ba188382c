// The GIF codec: reads one image of a GIF file as an 8-bit picture.
#pragma once

#include "objects/media/image/gif_decoder.h"
#include "objects/media/image/image_codec.h"

class CGifCodec : public CImageCodec {
public:
    // p5 is the index of the image among the file's images.
    int Load(const std::string& path, void** header, void** bits, uint32_t background, int p5, int p6) override;
    // The images in the file; 0 when it cannot be decoded.
    int GetFrameCount(const std::string& path) override;
};

// One decoded image as an 8-bit picture: the local table, else the screen's
// (neither: false); a transparent index from the graphic-control extension
// takes the background colour.
bool GifImageToDib(const GifImage& image, const GifExtension* last_extension, const GifScreen& screen,
                   uint32_t background, void** header, void** bits);
