// Window-shape mask files: a little-endian 32-bit byte count N, then N bytes
// of region data (a 32-byte header followed by the rectangles) in movie
// pixels. Checks the data before the system sees it, and works out how the
// movie's pixels map onto the control's client area.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct MaskRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const MaskRect& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

constexpr size_t kRegionHeaderSize = 32;

// The region data (header and rectangles) of a mask file's bytes; false when
// the file is short, the count disagrees with the header, or the header is
// not a rectangle list.
bool ParseMaskFile(const uint8_t* data, size_t size, std::vector<uint8_t>& region_data);

// The rectangles of checked region data.
std::vector<MaskRect> MaskRectangles(const std::vector<uint8_t>& region_data);

// Scale factors and offsets from movie pixels to the window region.
struct MaskTransform {
    float scaleX = 1, scaleY = 1;
    float dx = 0, dy = 0;
};

// scale_mode: the control's ScaleMode (0 show all, 1 no border, 2 exact fit,
// 3 no scale). (window_left, window_top): the window rectangle's top-left
// corner in client coordinates.
MaskTransform ComputeMaskTransform(int scale_mode, int stage_width, int stage_height, int client_width,
                                   int client_height, int window_left, int window_top);

// A rectangle mapped through the transform (what the system's region
// transform gives for pure scaling and offsets, rounded to pixels).
MaskRect TransformMaskRect(const MaskRect& r, const MaskTransform& t);
