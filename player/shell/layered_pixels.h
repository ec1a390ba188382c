// The transparent window's pixel work, done on the two off-screen surfaces
// (the control drawn once on black, once on white): per-pixel alpha from
// their difference, and the runs of pixels that are not transparent.
// Surfaces are DIB-section pixels: bottom-up rows of `width` 32-bit BGRA
// values.
#pragma once

#include <cstdint>
#include <vector>

struct LayeredSurfaces {
    uint32_t* black;
    const uint32_t* white;
    int width;
    int height;
};

// A rectangle in window coordinates (top-down), right and bottom exclusive.
struct LayeredBox {
    int left, top, right, bottom;
};

// Stores each pixel's alpha in the black surface's alpha byte: 255 where both
// drawings agree, 0 where the pixel is black on black and white on white.
// The box is clipped to the surfaces.
void ComputeLayeredAlpha(const LayeredSurfaces& s, LayeredBox box);

// One rectangle (x0, y, x1, y + 1) for each maximal run of pixels within
// the box that is not transparent (transparent: black on the black surface
// and white on the white one), row by row from the top.
std::vector<LayeredBox> OpaqueRuns(const LayeredSurfaces& s, LayeredBox box);
