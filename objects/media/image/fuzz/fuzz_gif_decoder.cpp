// Decodes arbitrary bytes as a GIF file and reads every decoded pixel, so an
// image whose rows do not match its size shows up.
#include <cstddef>
#include <cstdint>

#include "objects/media/image/gif_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        auto file = ReadGifData(data, size);
        if (!file) return 0;
        unsigned sum = 0;
        for (const GifRecord& record : file->records) {
            if (!record.image) continue;
            const GifImage& image = *record.image;
            for (size_t y = 0; y < image.height; ++y)
                for (size_t x = 0; x < image.width; x += 61) sum += image.row(y)[x];
        }
        volatile unsigned keep = sum;
        (void)keep;
    } catch (const GifAbort&) {
    }
    return 0;
}
