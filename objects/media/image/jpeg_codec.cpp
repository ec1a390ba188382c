/*
 * Reads and writes JPEG files through libjpeg, converting between its top-down RGB or gray rows
 * and the bottom-up BGR or palette rows of a DIB. Each direction creates its libjpeg object, moves
 * one row at a time through the line buffer, then finishes and destroys the object. A libjpeg
 * error jumps to the setjmp branch of the running method, which releases what was opened so far
 * and reports failure.
 */
#include "objects/media/image/jpeg_codec.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

#include "objects/media/image/codec_io.h"
#include "objects/media/image/dib.h"

namespace {

// libjpeg's errors jump back into the function that set the buffer; its
// messages go nowhere.
struct JumpingErrors {
    // Must stay the first member: libjpeg holds only a pointer to manager, and jump_back casts it
    // back to the whole struct.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void jump_back(j_common_ptr info)
{
    // libjpeg does not expect error_exit to return, so control has to leave by a jump.
    std::longjmp(reinterpret_cast<JumpingErrors*>(info->err)->jump, 1);
}

void say_nothing(j_common_ptr) {}

void install(JumpingErrors& errors)
{
    jpeg_std_error(&errors.manager);
    // Set after jpeg_std_error, which fills in the default handlers and would overwrite these.
    errors.manager.error_exit = jump_back;
    errors.manager.output_message = say_nothing;
}

// Every table entry i of a picture of 8 bits is (i, i, i).
bool is_gray_palette(const void* header)
{
    const DibHeader& info = *DibInfo(header);
    if (info.biBitCount != 8) return false;
    // A biClrUsed of 0 stands for the full 256 entries; larger claims are cut to 256.
    uint32_t count = info.biClrUsed ? info.biClrUsed : 256;
    if (count > 256) count = 256;
    const uint8_t* table = DibColorTable(header);
    for (uint32_t i = 0; i < count; ++i)
        if (table[4 * i] != i || table[4 * i + 1] != i || table[4 * i + 2] != i) return false;
    return true;
}

}  // namespace

bool IsGrayPalette(const void* header) { return is_gray_palette(header); }

int CJpegCodec::Load(const std::string& path, void** header, void** bits, uint32_t, int, int)
{
    *header = nullptr;
    *bits = nullptr;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return 0;
    jpeg_decompress_struct info;
    JumpingErrors errors;
    info.err = &errors.manager;
    install(errors);
    // volatile applies to the pointer itself: it changes after setjmp, and without this its value
    // after a jump would be indeterminate and unfit for free.
    JSAMPLE* volatile line = nullptr;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        std::fclose(file);
        std::free(line);
        return FailLoad(header, bits);
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);

    bool gray = info.out_color_space == JCS_GRAYSCALE;
    int components = info.output_components;
    uint32_t width = info.output_width, height = info.output_height;
    int bit_count = gray ? 8 : 24;
    size_t row_size = 0;
    *header = DibAllocHeader(gray ? 256 : 0);
    *bits = DibAllocRows(width, height, bit_count, &row_size);
    line = static_cast<JSAMPLE*>(std::malloc(size_t(components) * width + 1));
    if (!*header || !*bits || !line || (!gray && components != 3 && components != 4)) {
        jpeg_destroy_decompress(&info);
        std::fclose(file);
        std::free(line);
        return FailLoad(header, bits);
    }
    DibHeader* dib = DibInfo(*header);
    dib->biSize = sizeof(DibHeader);
    dib->biWidth = int32_t(width);
    dib->biHeight = int32_t(height);
    dib->biPlanes = 1;
    dib->biBitCount = uint16_t(bit_count);
    // Unit 2 is dots per centimetre, so 28 becomes 2800 per metre.
    if (info.density_unit == 2) {
        dib->biXPelsPerMeter = info.X_density * 100;
        dib->biYPelsPerMeter = info.Y_density * 100;
    }
    if (gray) {
        uint8_t* table = DibColorTable(*header);
        for (int i = 0; i < 256; ++i) table[4 * i] = table[4 * i + 1] = table[4 * i + 2] = uint8_t(i);
    }
    while (info.output_scanline < height) {
        uint32_t s = info.output_scanline;
        JSAMPROW rows[1] = {line};
        jpeg_read_scanlines(&info, rows, 1);
        // s was read before the call because jpeg_read_scanlines advances output_scanline. In a
        // picture of 100 rows, scanline 0 goes to memory row 99.
        uint8_t* out = static_cast<uint8_t*>(*bits) + size_t(height - 1 - s) * row_size;
        if (gray) {
            std::memcpy(out, line, width);
        } else if (components == 3) {
            for (uint32_t x = 0; x < width; ++x) {
                out[3 * x] = line[3 * x + 2];
                out[3 * x + 1] = line[3 * x + 1];
                out[3 * x + 2] = line[3 * x];
            }
        } else {
            // CMYK as stored inverted by common writers.
            for (uint32_t x = 0; x < width; ++x) {
                const JSAMPLE* p = line + 4 * x;
                // Inverted samples mean 255 is no ink, so each colour is scaled by the black
                // sample: (255, 128, 0, 255) gives red 255, green 128, blue 0, and a fourth sample
                // of 0 gives black.
                out[3 * x] = uint8_t(p[2] * p[3] / 255);
                out[3 * x + 1] = uint8_t(p[1] * p[3] / 255);
                out[3 * x + 2] = uint8_t(p[0] * p[3] / 255);
            }
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    std::free(line);
    return 1;
}

int CJpegCodec::Save(const std::string& path, const void* header, const void* bits, int quality)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return 0;
    const DibHeader& dib = *DibInfo(header);
    uint32_t width = uint32_t(dib.biWidth < 0 ? 0 : dib.biWidth);
    uint32_t height = uint32_t(dib.biHeight < 0 ? -int64_t(dib.biHeight) : dib.biHeight);
    // With a gray palette the index is already the level, so rows can be stored as one component
    // without a table lookup.
    bool gray = IsGrayPalette(header);
    jpeg_compress_struct info;
    JumpingErrors errors;
    info.err = &errors.manager;
    install(errors);
    JSAMPLE* volatile line = nullptr;
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        std::fclose(file);
        std::free(line);
        return 0;
    }
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = width;
    info.image_height = height;
    info.input_components = gray ? 1 : 3;
    info.in_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on in_color_space, which must be set first; the quality call then
    // adjusts the tables they installed.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    line = static_cast<JSAMPLE*>(std::malloc(size_t(width) * 3 + 1));
    if (!line) {
        jpeg_destroy_compress(&info);
        std::fclose(file);
        return 0;
    }
    jpeg_start_compress(&info, TRUE);
    size_t row_size = DibRowSize(width, dib.biBitCount);
    while (info.next_scanline < height) {
        int y = int(height - 1 - info.next_scanline);
        if (gray) {
            std::memcpy(line, static_cast<const uint8_t*>(bits) + size_t(y) * row_size, width);
        } else {
            // Takes the same cleanup path as a libjpeg error.
            if (!PictureRowToBgr(header, bits, y, line)) std::longjmp(errors.jump, 1);
            for (uint32_t x = 0; x < width; ++x) {
                JSAMPLE blue = line[3 * x];
                line[3 * x] = line[3 * x + 2];
                line[3 * x + 2] = blue;
            }
        }
        JSAMPROW rows[1] = {line};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::free(line);
    // Buffered data may be written only at fclose, so its result decides success.
    return std::fclose(file) == 0 ? 1 : 0;
}
