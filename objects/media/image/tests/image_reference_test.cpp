// The readers against reference decoders. ImageMagick writes the built-in
// 70 x 46 rose picture in every encoding the codecs read; each file is loaded
// as the Image object loads it (the codec of its extension, white behind
// transparent parts, frame 0), written as a 24-bit BMP and compared pixel by
// pixel with ImageMagick's decoding of the same file, flattened on white and
// turned upright by its orientation tag. TGA files are compared with
// netpbm's tgatoppm: ImageMagick 6 reads its own bottom-left files top row
// first, against the format. The pictures are made here, never stored.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "objects/media/image/image_codec.h"
#include "objects/media/image/image_filters.h"
#include "objects/media/image/tests/picture_fixtures.h"

namespace {

// Transparency for the rose: a gradual alpha with fully clear spots, and the
// on-off alpha that palettes with a transparent entry and GIF can carry.
std::string with_alpha(const char* fx)
{
    return std::string(" \\( +clone -alpha off -fx '") + fx + "' \\) -alpha off -compose CopyOpacity -composite ";
}
const std::string kGradualAlpha = with_alpha("(i+j)%7<2?0:(i%5)/4");
const std::string kOnOffAlpha = with_alpha("(i+j)%7<2?0:1");
// 16-bit samples that are not 8-bit ones widened.
const char kDeep[] = " -evaluate multiply 0.997 -depth 16 ";

enum Reference { kMagick, kTgaToPpm };

struct Encoding {
    std::string file;  // its extension picks the codec
    std::string make;  // convert's options between rose: and the file
    std::string coder = "";  // convert's coder prefix for the file, such as png8:
    int tolerance = 1;       // per channel; 16-bit samples are stripped, not rounded
    Reference reference = kMagick;
};

std::vector<Encoding> corpus()
{
    const int kJpeg = 2;  // the same library decodes on both sides here; another may round its IDCT apart
    std::vector<Encoding> all = {
        {"rgb.png", "", "png24:"},
        {"rgba.png", kGradualAlpha, "png32:"},
        {"palette16.png", " -colors 16 -define png:bit-depth=4 ", "png8:"},
        {"palette16-trns.png", kOnOffAlpha + " -colors 16 -define png:bit-depth=4 ", "png8:"},
        {"palette200.png", " -colors 200 ", "png8:"},
        {"palette200-trns.png", kOnOffAlpha + " -colors 200 ", "png8:"},
        {"gray8.png", " -colorspace gray -depth 8 -define png:color-type=0 "},
        {"gray16.png", std::string(" -colorspace gray ") + kDeep + " -define png:color-type=0 "},
        {"rgb16.png", kDeep, "png48:"},
        {"interlaced.png", " -interlace PNG ", "png24:"},
        {"bilevel.png", " -monochrome -define png:bit-depth=1 -define png:color-type=0 "},
        {"baseline.jpg", " -quality 85 ", "", kJpeg},
        {"progressive.jpg", " -quality 85 -interlace JPEG ", "", kJpeg},
        {"gray.jpg", " -quality 85 -colorspace gray ", "", kJpeg},
        {"444.jpg", " -quality 85 -sampling-factor 1x1,1x1,1x1 ", "", kJpeg},
        {"plain.gif", ""},
        {"interlaced.gif", " -interlace GIF "},
        {"transparent.gif", kOnOffAlpha},
        {"animated.gif", " \\( +clone -negate \\) -loop 0 "},
        {"none.tif", " -compress none "},
        {"lzw.tif", " -compress LZW "},
        {"deflate.tif", " -compress Zip "},
        {"packbits.tif", " -compress RLE "},
        {"gray.tif", " -colorspace gray "},
        {"palette.tif", " -colors 16 -type Palette "},
        {"deep.tif", kDeep},
        {"tiled.tif", " -define tiff:tile-geometry=16x16 "},
        {"1bit.bmp", " -colors 2 -type Palette ", "bmp3:"},
        {"4bit.bmp", " -colors 16 -type Palette ", "bmp3:"},
        {"8bit.bmp", " -colors 200 -type Palette ", "bmp3:"},
        {"rle8.bmp", " -colors 200 -type Palette -compress RLE ", "bmp3:"},
        {"24bit.bmp", " -type TrueColor ", "bmp3:"},
        {"32bit.bmp", " -type TrueColorAlpha ", "bmp:"},
        {"raw-bottom-left.tga", " -compress none ", "", 1, kTgaToPpm},
        {"raw-top-left.tga", " -compress none -orient TopLeft ", "", 1, kTgaToPpm},
        {"rle-bottom-left.tga", " -compress RLE ", "", 1, kTgaToPpm},
        {"rle-top-left.tga", " -compress RLE -orient TopLeft ", "", 1, kTgaToPpm},
        {"8bit.pcx", " -colors 200 -type Palette "},
        {"24bit.pcx", " -type TrueColor "},
    };
    // The tag's eight values; the pixels stay as stored.
    const char* orientations[] = {"TopLeft",  "TopRight", "BottomRight", "BottomLeft",
                                  "LeftTop",  "RightTop", "RightBottom", "LeftBottom"};
    for (int k = 0; k < 8; ++k)
        all.push_back({"orientation" + std::to_string(k + 1) + ".tif", std::string(" -orient ") + orientations[k] + " "});
    return all;
}

// Every file lands in a folder of this process's own, so builds tested side
// by side do not share files.
std::string corpus_path(const std::string& name)
{
    static const std::string folder = [] {
        std::string path = testing::TempDir() + "image_reference_" + std::to_string(getpid());
        std::system(("mkdir -p '" + path + "'").c_str());
        return path + "/";
    }();
    return folder + name;
}

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

struct Pixmap {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

// A binary PPM of 8-bit samples.
bool read_ppm(const std::string& path, Pixmap* out)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    int max = 0;
    if (!file || std::fscanf(file.get(), "P6 %d %d %d", &out->width, &out->height, &max) != 3 || max != 255)
        return false;
    std::fgetc(file.get());  // the one blank after the header
    out->rgb.resize(size_t(out->width) * out->height * 3);
    return std::fread(out->rgb.data(), 1, out->rgb.size(), file.get()) == out->rgb.size();
}

// What the Image object makes of the file, written as a 24-bit BMP.
bool decode_ours(const std::string& path, const std::string& bmp)
{
    auto codec = CreateImageCodec(path);
    TestPicture picture;
    if (!codec || !codec->Load(path, &picture.data.header, &picture.data.bits, 0xFFFFFF, 0, 0)) return false;
    if (!FilterTo24Bits(picture.data) || picture.info().biBitCount != 24) return false;
    return CreateImageCodec(bmp)->Save(bmp, picture.data.header, picture.data.bits, 0) != 0;
}

// The first mismatch beyond the tolerance, or an empty text.
std::string compare(const Pixmap& ours, const Pixmap& reference, int tolerance)
{
    if (ours.width != reference.width || ours.height != reference.height)
        return "size " + std::to_string(ours.width) + "x" + std::to_string(ours.height) + ", reference " +
               std::to_string(reference.width) + "x" + std::to_string(reference.height);
    int worst = 0;
    size_t first = 0, count = 0;
    for (size_t i = 0; i < ours.rgb.size(); ++i) {
        int d = std::abs(int(ours.rgb[i]) - int(reference.rgb[i]));
        if (d <= tolerance) continue;
        if (!count++) first = i;
        worst = std::max(worst, d);
    }
    if (!count) return "";
    size_t pixel = first / 3;
    return std::to_string(count) + " samples off (by up to " + std::to_string(worst) + "), first at " +
           std::to_string(pixel % ours.width) + "," + std::to_string(pixel / ours.width);
}

TEST(ImageReference, EveryEncodingDecodesAsTheReferenceDecoders)
{
    if (!run("convert -version >/dev/null 2>&1") || !run("command -v tgatoppm >/dev/null 2>&1"))
        GTEST_FAIL() << "needs ImageMagick's convert and netpbm (scripts/setup installs both)";
    for (const Encoding& e : corpus()) {
        SCOPED_TRACE(e.file);
        std::string path = corpus_path(e.file), ours = path + ".ours.bmp";
        std::string ours_ppm = path + ".ours.ppm", reference_ppm = path + ".ref.ppm";
        // PNG files carry no background chunk, so the reader composites on the caller's white.
        ASSERT_TRUE(run("convert rose: " + e.make + " -define png:exclude-chunk=bKGD " + e.coder + "'" + path + "'"));
        ASSERT_TRUE(decode_ours(path, ours)) << "our reader refused it";
        ASSERT_TRUE(run("convert '" + ours + "' -depth 8 ppm:'" + ours_ppm + "'"));
        ASSERT_TRUE(run(e.reference == kTgaToPpm
                            ? "tgatoppm '" + path + "' > '" + reference_ppm + "' 2>/dev/null"
                            : "convert '" + path + "[0]' -auto-orient -background white -alpha remove -alpha off "
                              "-depth 8 ppm:'" + reference_ppm + "'"));
        Pixmap mine, reference;
        ASSERT_TRUE(read_ppm(ours_ppm, &mine));
        ASSERT_TRUE(read_ppm(reference_ppm, &reference));
        EXPECT_EQ(compare(mine, reference, e.tolerance), "");
        for (const std::string& made : {path, ours, ours_ppm, reference_ppm}) std::remove(made.c_str());
    }
    std::remove(corpus_path("").c_str());  // the folder, empty again
}

}  // namespace
