/*
 * Checks the bytes of a window-shape mask, reads its rectangles and maps them from movie pixels to
 * window pixels. ParseMaskFile yields the trimmed region data that MaskRectangles then unpacks,
 * while ComputeMaskTransform works out a scale and offset that TransformMaskRect applies to one
 * rectangle at a time. The functions share no state, and numbers are assembled byte by byte, so
 * neither alignment nor the machine's byte order matters.
 */
#include "mask_region.h"

#include <algorithm>
#include <cmath>

namespace {

uint32_t ReadU32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
int32_t ReadI32(const uint8_t* p) { return int32_t(ReadU32(p)); }

constexpr uint32_t kRectanglesType = 1;
constexpr size_t kRectSize = 16;

}  // namespace

bool ParseMaskFile(const uint8_t* data, size_t size, std::vector<uint8_t>& region_data)
{
    region_data.clear();
    if (size < 4) return false;
    const uint32_t n = ReadU32(data);
    if (n < kRegionHeaderSize || n > size - 4) return false;
    const uint8_t* header = data + 4;
    const uint32_t header_size = ReadU32(header), type = ReadU32(header + 4), count = ReadU32(header + 8);
    if (header_size != kRegionHeaderSize || type != kRectanglesType) return false;
    // Dividing the room left, rather than multiplying count, keeps a huge count from overflowing:
    // n = 64 leaves room for (64 - 32) / 16 = 2 rectangles.
    if (count > (n - kRegionHeaderSize) / kRectSize) return false;
    region_data.assign(header, header + kRegionHeaderSize + size_t(count) * kRectSize);
    return true;
}

std::vector<MaskRect> MaskRectangles(const std::vector<uint8_t>& region_data)
{
    std::vector<MaskRect> rects;
    if (region_data.size() < kRegionHeaderSize) return rects;
    const size_t count = std::min<size_t>(ReadU32(region_data.data() + 8),
                                          (region_data.size() - kRegionHeaderSize) / kRectSize);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = region_data.data() + kRegionHeaderSize + i * kRectSize;
        rects.push_back({ReadI32(p), ReadI32(p + 4), ReadI32(p + 8), ReadI32(p + 12)});
    }
    return rects;
}

MaskTransform ComputeMaskTransform(int scale_mode, int stage_width, int stage_height, int client_width,
                                   int client_height, int window_left, int window_top)
{
    double sx = 1, sy = 1;
    int ox = 0, oy = 0;
    const double w = stage_width, h = stage_height;
    const bool has_stage = stage_width > 0 && stage_height > 0;
    switch (has_stage ? scale_mode : -1) {
    case 0:
    case 1: {
        const double rx = client_width / w, ry = client_height / h;
        // A 400x300 stage in an 800x800 client has ratios 2 and 2.67: mode 0 takes 2, giving
        // 800x600 and offsets 0 and 100, while mode 1 takes 2.67, so the width overflows and ox is
        // -133.
        const double s = scale_mode == 0 ? std::min(rx, ry) : std::max(rx, ry);
        const int fitted_w = int(std::trunc(w * s)), fitted_h = int(std::trunc(h * s));
        sx = sy = s;
        ox = (client_width - fitted_w) / 2;
        oy = (client_height - fitted_h) / 2;
        break;
    }
    case 2:
        sx = client_width / w;
        sy = client_height / h;
        break;
    case 3:
        ox = (client_width - stage_width) / 2;
        oy = (client_height - stage_height) / 2;
        break;
    default:  // no stage yet: movie pixels are window pixels
        break;
    }
    MaskTransform t;
    t.scaleX = float(sx);
    t.scaleY = float(sy);
    // The region is measured from the window's corner, not the client's, so a window_left of -8
    // moves it 8 pixels to the right.
    t.dx = float(ox - window_left);
    t.dy = float(oy - window_top);
    return t;
}

MaskRect TransformMaskRect(const MaskRect& r, const MaskTransform& t)
{
    auto x = [&](int32_t v) { return int32_t(std::lround(v * double(t.scaleX) + t.dx)); };
    auto y = [&](int32_t v) { return int32_t(std::lround(v * double(t.scaleY) + t.dy)); };
    return {x(r.left), y(r.top), x(r.right), y(r.bottom)};
}
