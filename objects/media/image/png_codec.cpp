/*
 * Reads and writes PNG files through libpng, converting between its rows, listed top first, and
 * DIB rows, normally stored bottom first. Load sets up all conversions before reading, so the
 * library itself delivers 8-bit blue-green-red rows straight into the picture's pixel block. Save
 * passes palette pixels and 24-bit rows on as they are and converts other depths first. Library
 * errors in both jump back to a setjmp point that frees the temporary memory, closes the file and
 * reports failure.
 */
#include "objects/media/image/png_codec.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <png.h>

#include "objects/media/image/codec_io.h"
#include "objects/media/image/dib.h"

namespace {

constexpr double kScreenGamma = 2.2;
// The library's own measure of a gamma correction too small to matter.
constexpr double kGammaThreshold = 0.05;

void say_nothing(png_structp, png_const_charp) {}

// libpng requires that an error handler never returns; this one jumps to the setjmp point of the
// running Load or Save.
void fail_quietly(png_structp png, png_const_charp) { png_longjmp(png, 1); }

}  // namespace

CPngCodec::~CPngCodec()
{
    if (read_) png_destroy_read_struct(&read_, &read_info_, nullptr);
    if (write_) png_destroy_write_struct(&write_, &write_info_);
}

int CPngCodec::Load(const std::string& path, void** header, void** bits, uint32_t background, int, int)
{
    *header = nullptr;
    *bits = nullptr;
    if (!read_) {
        read_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, fail_quietly, say_nothing);
        if (!read_) return 0;
        read_info_ = png_create_info_struct(read_);
        if (!read_info_) return 0;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return 0;
    uint8_t signature[8];
    if (std::fread(signature, 1, 8, file) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
        std::fclose(file);
        return 0;
    }
    // Volatile because it changes after setjmp: otherwise its value would be indeterminate after
    // the jump and the free below could get a wrong pointer.
    png_bytep* volatile rows = nullptr;
    if (setjmp(png_jmpbuf(read_))) {
        std::free(rows);
        std::fclose(file);
        return FailLoad(header, bits);
    }
    png_init_io(read_, file);
    // The signature check has already consumed these 8 bytes, so the library must not look for
    // them again.
    png_set_sig_bytes(read_, 8);
    png_read_info(read_, read_info_);
    png_uint_32 width, height;
    int depth, color_type;
    png_get_IHDR(read_, read_info_, &width, &height, &depth, &color_type, nullptr, nullptr, nullptr);

    png_set_strip_16(read_);
    if (color_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(read_);
    if (depth < 8) png_set_expand(read_);
    if (png_get_valid(read_, read_info_, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(read_);
    if (color_type == PNG_COLOR_TYPE_GRAY || color_type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(read_);
    // DIB pixels store blue first. Gray files need no swap, as their three channels are equal.
    if (color_type == PNG_COLOR_TYPE_RGB || color_type == PNG_COLOR_TYPE_RGB_ALPHA ||
        color_type == PNG_COLOR_TYPE_PALETTE)
        png_set_bgr(read_);

    png_color_16p file_background = nullptr;
    if (png_get_bKGD(read_, read_info_, &file_background)) {
        // The file's colour is in the file's own format, such as a palette index, and so needs
        // expanding (the 1). The caller's colour is already 8 bits a channel, red in the lowest
        // byte: 0x00FF8000 gives red 0, green 128, blue 255.
        png_set_background(read_, file_background, PNG_BACKGROUND_GAMMA_FILE, 1, 1.0);
    } else {
        png_color_16 color = {};
        color.red = png_uint_16(background & 0xFF);
        color.green = png_uint_16((background >> 8) & 0xFF);
        color.blue = png_uint_16(background >> 16);
        png_set_background(read_, &color, PNG_BACKGROUND_GAMMA_SCREEN, 0, 1.0);
    }
    // A file gamma that the screen's undoes (the 1/2.2 of sRGB files) asks for
    // no correction, and the file's values are composited as they are, as
    // other readers do; the library would otherwise composite in linear light.
    double file_gamma;
    if (png_get_gAMA(read_, read_info_, &file_gamma)) {
        // A file gamma of 0.45455 gives a product of about 1.0 and no correction; a gamma of 1.0
        // gives 2.2, which is 1.2 off, and is corrected.
        if (std::fabs(file_gamma * kScreenGamma - 1.0) >= kGammaThreshold) png_set_gamma(read_, kScreenGamma, file_gamma);
        else png_set_gamma(read_, 1.0, 1.0);
    }
    png_set_interlace_handling(read_);

    // Applies the conversions chosen above to the info struct; only after this do the channel
    // count and row bytes describe what will be delivered.
    png_read_update_info(read_, read_info_);
    png_get_IHDR(read_, read_info_, &width, &height, &depth, &color_type, nullptr, nullptr, nullptr);
    int channels = png_get_channels(read_, read_info_);
    size_t row_size = 0;  // the library's row bytes, padded to 4

    *header = DibAllocHeader(0);
    *bits = DibAllocRows(width, height, channels * 8, &row_size);
    rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * (size_t(height) + 1)));
    // The row-bytes test keeps the library from writing past a row. For a width of 5 at 24 bits it
    // delivers 15 bytes into a 16-byte row.
    if (!*header || !*bits || !rows || width > INT32_MAX || png_get_rowbytes(read_, read_info_) > row_size) {
        std::free(rows);
        std::fclose(file);
        return FailLoad(header, bits);
    }
    DibHeader* dib = DibInfo(*header);
    dib->biSize = sizeof(DibHeader);
    dib->biWidth = int32_t(width);
    dib->biHeight = int32_t(height);
    dib->biPlanes = 1;
    dib->biBitCount = uint16_t(channels * 8);
    // Flips the picture by pointers alone: with 3 rows of 16 bytes, rows[0] points at offset 32
    // and rows[2] at 0.
    for (png_uint_32 i = 0; i < height; ++i) rows[i] = static_cast<png_bytep>(*bits) + size_t(height - 1 - i) * row_size;
    png_read_image(read_, rows);
    // Reads the chunks after the pixels; an error here still fails the whole load.
    png_read_end(read_, nullptr);
    std::free(rows);
    std::fclose(file);
    return 1;
}

int CPngCodec::Save(const std::string& path, const void* header, const void* bits, int quality)
{
    if (!write_) {
        write_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, fail_quietly, say_nothing);
        if (!write_) return 0;
        write_info_ = png_create_info_struct(write_);
        if (!write_info_) return 0;
    }
    const DibHeader& dib = *DibInfo(header);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return 0;
    png_colorp volatile palette = nullptr;
    png_bytep* volatile rows = nullptr;
    uint8_t* volatile converted = nullptr;
    if (setjmp(png_jmpbuf(write_))) {
        std::free(palette);
        std::free(rows);
        std::free(converted);
        std::fclose(file);
        return 0;
    }
    png_init_io(write_, file);
    png_set_compression_level(write_, quality);
    int bit_count = dib.biBitCount;
    // A negative width becomes 0, which png_set_IHDR rejects, so the save ends at the setjmp
    // point.
    uint32_t width = uint32_t(dib.biWidth < 0 ? 0 : dib.biWidth);
    bool top_down = dib.biHeight < 0;
    // Widened before negation because the lowest 32-bit value has no positive counterpart in 32
    // bits.
    uint32_t height = uint32_t(top_down ? -int64_t(dib.biHeight) : dib.biHeight);
    bool indexed = bit_count <= 8;
    int depth = indexed ? bit_count : 8;
    png_set_IHDR(write_, write_info_, width, height, depth, indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (indexed) {
        int entries = 1 << bit_count;
        palette = static_cast<png_colorp>(std::malloc(sizeof(png_color) * entries));
        if (!palette) png_longjmp(write_, 1);
        const uint8_t* table = DibColorTable(header);
        for (int i = 0; i < entries; ++i) {
            // Table entries are four bytes, blue, green, red and an unused one, hence offset 2 for
            // red.
            palette[i].red = table[4 * i + 2];
            palette[i].green = table[4 * i + 1];
            palette[i].blue = table[4 * i];
        }
        png_set_PLTE(write_, write_info_, palette, entries);
    }
    png_write_info(write_, write_info_);
    if (!indexed) png_set_bgr(write_);

    size_t row_size = DibRowSize(width, bit_count);
    // The extra entry keeps a height of 0 from requesting zero bytes, for which malloc may return
    // null.
    rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * (size_t(height) + 1)));
    if (!rows) png_longjmp(write_, 1);
    const uint8_t* source = static_cast<const uint8_t*>(bits);
    if (!indexed && bit_count != 24) {
        // 16- and 32-bit pictures are written as 24-bit rows.
        size_t out_row = 0;
        converted = static_cast<uint8_t*>(DibAllocRows(width, height, 24, &out_row));
        if (!converted) png_longjmp(write_, 1);
        for (uint32_t y = 0; y < height; ++y)
            if (!PictureRowToBgr(header, bits, int(y), converted + size_t(y) * out_row)) png_longjmp(write_, 1);
        source = converted;
        row_size = out_row;
    }
    for (uint32_t i = 0; i < height; ++i) {
        // PNG wants the top row first: a bottom-up picture of 3 rows is read in the order 2, 1, 0,
        // a top-down one as 0, 1, 2. Converted rows pass through the same mapping.
        uint32_t y = top_down ? i : height - 1 - i;
        rows[i] = const_cast<png_bytep>(source + size_t(y) * row_size);
    }
    png_write_image(write_, rows);
    png_write_end(write_, nullptr);
    std::free(palette);
    std::free(rows);
    std::free(converted);
    // Closing flushes the last buffered bytes, so a full disk may show up only here and must count
    // as a failed save.
    return std::fclose(file) == 0 ? 1 : 0;
}
