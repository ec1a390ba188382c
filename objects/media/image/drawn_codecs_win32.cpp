/*
 * Loads metafiles and icons by letting GDI draw them onto a 24-bit picture. Each Load turns the
 * file into a system handle, settles the size, and passes render a callback that does the drawing.
 * render owns the device context and the temporary bitmap, fills in the background, and copies the
 * result into heap blocks for the caller. The handle is released after render returns, whether or
 * not the drawing worked.
 */
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "objects/media/image/codec_io.h"
#include "objects/media/image/dib.h"
#include "objects/media/image/drawn_codecs.h"

namespace {

// Draws onto a 24-bit picture of the given size filled with the background
// colour and copies it into a new header and pixel block.
template <class Draw>
int render(int width, int height, uint32_t background, void** header, void** bits, Draw draw)
{
    *header = nullptr;
    *bits = nullptr;
    if (width <= 0 || height <= 0) return 0;
    size_t row_size = 0;
    *header = DibAllocHeader(0);
    *bits = DibAllocRows(width, height, 24, &row_size);
    if (!*header || !*bits) return FailLoad(header, bits);
    // The positive height makes the section bottom-up with 4-byte row padding, the same layout as
    // the pixel block, so one memcpy can move the whole picture.
    DibHeader* info = DibInfo(*header);
    *info = DibHeader{sizeof(DibHeader), width, height, 1, 24, kDibRgb, 0, 0, 0, 0, 0};

    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    void* pixels = nullptr;
    HBITMAP section = CreateDIBSection(memory, reinterpret_cast<BITMAPINFO*>(info), DIB_RGB_COLORS, &pixels, nullptr, 0);
    if (!memory || !section || !pixels) {
        if (section) DeleteObject(section);
        if (memory) DeleteDC(memory);
        return FailLoad(header, bits);
    }
    HGDIOBJ old = SelectObject(memory, section);
    RECT all = {0, 0, width, height};
    HBRUSH brush = CreateSolidBrush(background);
    // The fill comes before the drawing, so parts the picture leaves unpainted show the
    // background.
    FillRect(memory, &all, brush);
    DeleteObject(brush);
    bool drawn = draw(memory, all);
    // GDI may batch drawing calls; the flush makes sure they have reached the section before its
    // memory is read.
    GdiFlush();
    std::memcpy(*bits, pixels, row_size * size_t(height));
    // A bitmap should not be deleted while selected into a device context, so the old one goes
    // back first.
    SelectObject(memory, old);
    DeleteObject(section);
    DeleteDC(memory);
    return drawn ? 1 : FailLoad(header, bits);
}

// A placeable WMF as an enhanced metafile and its natural size in screen pixels.
HENHMETAFILE read_placeable_wmf(const std::vector<uint8_t>& file, int& width, int& height)
{
    // 22 bytes of placeable header and at least the 18-byte metafile header must be there before
    // their fields are read.
    if (file.size() < 22 + 18 || le32(file.data()) != 0x9AC6CDD7u) return nullptr;
    uint16_t check = 0;
    // The XOR of the first ten 16-bit words must equal the eleventh, at offset 20.
    for (int i = 0; i < 10; ++i) check ^= le16(file.data() + 2 * i);
    if (check != le16(file.data() + 20)) return nullptr;
    int16_t left = int16_t(le16(file.data() + 6)), top = int16_t(le16(file.data() + 8));
    int16_t right = int16_t(le16(file.data() + 10)), bottom = int16_t(le16(file.data() + 12));
    int inch = le16(file.data() + 14);
    if (inch < 1 || inch > 2540) return nullptr;
    const uint8_t* metafile = file.data() + 22;
    int type = le16(metafile);
    // The size is stored in 16-bit words; doubling it in 64 bits cannot wrap, and the result must
    // fit behind the 22 bytes.
    uint64_t bytes = uint64_t(le32(metafile + 6)) * 2;
    if ((type != 1 && type != 2) || bytes > file.size() - 22) return nullptr;

    HDC screen = GetDC(nullptr);
    int dpi_x = GetDeviceCaps(screen, LOGPIXELSX), dpi_y = GetDeviceCaps(screen, LOGPIXELSY);
    // inch is the number of units per inch: 2880 units at 1440 per inch on a 96 dpi screen give
    // 192 pixels.
    width = MulDiv(right - left, dpi_x, inch);
    height = MulDiv(bottom - top, dpi_y, inch);
    METAFILEPICT picture = {MM_ANISOTROPIC, width, height, nullptr};
    // Both sides grow tenfold together, which keeps their ratio: 192 x 96 becomes 19200 x 9600 and
    // stops there. The tests for above zero matter because a zero side would never grow and the
    // loop would not end.
    while (picture.xExt <= 6553 && picture.yExt <= 6553 && picture.xExt > 0 && picture.yExt > 0) {
        picture.xExt *= 10;
        picture.yExt *= 10;
    }
    HENHMETAFILE converted = SetWinMetaFileBits(UINT(bytes), metafile, screen, &picture);
    ReleaseDC(nullptr, screen);
    return converted;
}

}  // namespace

int CMetafileCodec::Load(const std::string& path, void** header, void** bits, uint32_t background, int p5, int p6)
{
    *header = nullptr;
    *bits = nullptr;
    std::vector<uint8_t> file;
    if (!ReadWholeFile(path, file)) return 0;
    int natural_width = 0, natural_height = 0;
    HENHMETAFILE metafile = read_placeable_wmf(file, natural_width, natural_height);
    if (!metafile) {
        // A null from the placeable reader leads here, where the same bytes are tried as an
        // enhanced metafile.
        metafile = SetEnhMetaFileBits(UINT(file.size()), file.data());
        ENHMETAHEADER head;
        if (!metafile) return 0;
        if (!GetEnhMetaFileHeader(metafile, sizeof head, &head)) {
            DeleteEnhMetaFile(metafile);
            return 0;
        }
        natural_width = head.rclBounds.right - head.rclBounds.left;
        natural_height = head.rclBounds.bottom - head.rclBounds.top;
    }
    // An empty natural size is refused even when the caller gives both dimensions.
    if (natural_width == 0 || natural_height == 0) {
        DeleteEnhMetaFile(metafile);
        return 0;
    }
    // Each side falls back on its own, so giving only p5 keeps the natural height and can change
    // the proportions.
    int width = p5 ? p5 : natural_width;
    int height = p6 ? p6 : natural_height;
    LimitRenderSize(width, height);
    // The metafile is stretched to the whole rectangle. Negative sizes pass through the limit and
    // are refused in render.
    int done = render(width, height, background, header, bits,
                      [&](HDC dc, const RECT& all) { return PlayEnhMetaFile(dc, metafile, &all) != FALSE; });
    DeleteEnhMetaFile(metafile);
    return done;
}

int CIconCodec::Load(const std::string& path, void** header, void** bits, uint32_t background, int p5, int p6)
{
    *header = nullptr;
    *bits = nullptr;
    if (p5 <= 0 || p6 <= 0) return 0;
    HICON icon = static_cast<HICON>(LoadImageA(nullptr, path.c_str(), IMAGE_ICON, p5, p6, LR_LOADFROMFILE));
    if (!icon) return 0;
    int done = render(p5, p6, background, header, bits, [&](HDC dc, const RECT&) {
        return DrawIconEx(dc, 0, 0, icon, p5, p6, 0, nullptr, DI_NORMAL) != FALSE;
    });
    // An icon loaded from a file without LR_SHARED belongs to the caller, so it is destroyed here.
    DestroyIcon(icon);
    return done;
}
