/*
 * Turns one image of a decoded GIF into a bottom-up 8-bit DIB, with the header and the pixels in
 * two separate blocks. Load walks the records in file order and remembers the latest extension,
 * because an extension applies to what follows it; the matching image then goes to GifImageToDib
 * together with that extension and the screen's colours. Decoder failures arrive as GifAbort and
 * become 0 here.
 */
#include "objects/media/image/gif_codec.h"

#include <cstdlib>
#include <cstring>

#include "objects/media/image/dib.h"

bool GifImageToDib(const GifImage& image, const GifExtension* last_extension, const GifScreen& screen,
                   uint32_t background, void** header, void** bits)
{
    GifColorTable table = image.local_table ? image.table : screen.table;
    if (!table.count) return false;
    if (last_extension && last_extension->label == 0xF9 && !last_extension->blocks.empty()) {
        const std::vector<uint8_t>& control = last_extension->blocks[0];
        if (control.size() == 4 && (control[0] & 1) && control[3] < table.count) {
            // The entry is B, G, R, 0; the background is 0x00BBGGRR.
            uint32_t red = background & 0xFF, green = (background >> 8) & 0xFF, blue = (background >> 16) & 0xFF;
            // A background of 0x00FF8000 has red 0x00, green 0x80 and blue 0xFF, so the entry
            // becomes 0x000080FF. The table is a local copy, so the decoded file keeps its own
            // colours.
            table.entries[control[3]] = blue | green << 8 | red << 16;
        }
    }
    size_t row_size = 0;
    void* head = DibAllocHeader(256);
    uint8_t* pixels = static_cast<uint8_t*>(DibAllocRows(image.width, image.height, 8, &row_size));
    if (!head || !pixels) {
        std::free(head);
        std::free(pixels);
        return false;
    }
    DibHeader* info = DibInfo(head);
    info->biSize = sizeof(DibHeader);
    info->biWidth = image.width;
    info->biHeight = image.height;
    info->biPlanes = 1;
    info->biBitCount = 8;
    uint8_t* out_table = DibColorTable(head);
    for (uint32_t i = 0; i < table.count; ++i) {
        uint32_t e = table.entries[i];
        out_table[4 * i] = uint8_t(e);
        out_table[4 * i + 1] = uint8_t(e >> 8);
        out_table[4 * i + 2] = uint8_t(e >> 16);
    }
    // A positive biHeight means the bottom row comes first: with height 3, GIF row 0 lands in DIB
    // row 2. The step is row_size, as DIB rows are padded to four bytes.
    for (size_t y = 0; y < image.height; ++y)
        std::memcpy(pixels + (image.height - 1 - y) * row_size, image.row(y), image.width);
    *header = head;
    *bits = pixels;
    return true;
}

int CGifCodec::Load(const std::string& path, void** header, void** bits, uint32_t background, int p5, int)
{
    *header = nullptr;
    *bits = nullptr;
    try {
        std::unique_ptr<GifFile> file = ReadGifFile(path);
        if (!file) return 0;
        const GifExtension* last_extension = nullptr;
        int index = 0;
        for (const GifRecord& record : file->records) {
            if (record.extension) last_extension = record.extension.get();
            if (!record.image) continue;
            // Only image records advance the index, so a negative or too large p5 matches nothing
            // and ends in the 0 below.
            if (index++ == p5)
                return GifImageToDib(*record.image, last_extension, file->screen, background, header, bits) ? 1 : 0;
        }
    } catch (const GifAbort&) {
    }
    return 0;
}

int CGifCodec::GetFrameCount(const std::string& path)
{
    try {
        std::unique_ptr<GifFile> file = ReadGifFile(path);
        if (!file) return 0;
        int count = 0;
        for (const GifRecord& record : file->records) count += record.image ? 1 : 0;
        return count;
    } catch (const GifAbort&) {
        return 0;
    }
}
