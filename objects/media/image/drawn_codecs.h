// The formats the system draws at a size the caller asks for: metafiles
// (.wmf, .emf) and icons (.ico), rendered onto the background colour.
// Windows only; LimitRenderSize is shared rule.
#pragma once

#include "objects/media/image/image_codec.h"

// A side above 4000 pixels scales the other one down with it.
void LimitRenderSize(int& width, int& height);

#ifdef _WIN32
class CMetafileCodec : public CImageCodec {
public:
    // p5, p6: the size to draw at; 0 takes the metafile's own.
    int Load(const std::string& path, void** header, void** bits, uint32_t background, int p5, int p6) override;
};

class CIconCodec : public CImageCodec {
public:
    // p5, p6: the size to draw at, both required.
    int Load(const std::string& path, void** header, void** bits, uint32_t background, int p5, int p6) override;
};
#endif
