// Reads arbitrary bytes as a BMP, a TGA and a PCX file; every picture that
// comes back is checked against its header by converting its corner rows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "objects/media/image/bmp_codec.h"
#include "objects/media/image/codec_io.h"
#include "objects/media/image/dib.h"
#include "objects/media/image/tga_pcx_codecs.h"

static void check(void* header, void* bits)
{
    const DibHeader& info = *DibInfo(header);
    if (info.biWidth > 0 && info.biWidth < (1 << 24) && info.biHeight > 0) {
        std::vector<uint8_t> row(size_t(info.biWidth) * 3);
        PictureRowToBgr(header, bits, 0, row.data());
        PictureRowToBgr(header, bits, info.biHeight - 1, row.data());
    }
    std::free(header);
    std::free(bits);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    void* header;
    void* bits;
    if (ReadBmpData(data, size, &header, &bits)) check(header, bits);
    if (ReadTgaData(data, size, &header, &bits)) check(header, bits);
    if (ReadPcxData(data, size, &header, &bits)) check(header, bits);
    return 0;
}
