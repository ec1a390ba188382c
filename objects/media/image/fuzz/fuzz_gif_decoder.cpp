// Decodes arbitrary bytes as a GIF file and reads the first and the last
// pixel of every image, so an image whose block does not match its size
// shows up without touching every page of a large picture.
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
            if (image.width && image.height) sum += image.row(0)[0] + image.row(image.height - 1u)[image.width - 1u];
        }
        volatile unsigned keep = sum;
        (void)keep;
    } catch (const GifAbort&) {
    }
    return 0;
}
