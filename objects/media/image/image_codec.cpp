/*
 * Maps a picture path to the codec that reads and writes its format. CreateImageCodec takes the
 * path's extension once, walks kFormats from the top and calls the maker function stored beside
 * the first matching extension. The result is null both for an unlisted extension and for a listed
 * one whose maker is null on this platform.
 */
#include "objects/media/image/image_codec.h"


#include "objects/media/image/bmp_codec.h"
#include "objects/media/image/drawn_codecs.h"
#include "objects/media/image/gif_codec.h"
#include "objects/media/image/jpeg_codec.h"
#include "objects/media/image/png_codec.h"
#include "objects/media/image/tga_pcx_codecs.h"
#include "objects/media/image/tiff_codec.h"
#include "player/player_paths.h"

// Only a is folded to lower case, and only A to Z, so b must already be lower case: ".PNG" in a
// matches ".png", but ".PNG" in b matches nothing.
static bool same_text(const std::string& a, const char* b)
{
    size_t n = a.size();
    if (n != std::char_traits<char>::length(b)) return false;
    for (size_t i = 0; i < n; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

bool PathExtensionIs(const std::string& path, const char* extension)
{
    return same_text(GetPathExtension(path), extension);
}

namespace {

template <class Codec>
std::unique_ptr<CImageCodec> make() { return std::make_unique<Codec>(); }

// The formats in the order their extensions are compared. The drawn
// formats need the system's drawing, so elsewhere they have no codec.
struct Format {
    const char* extension;
    // Null marks a format that is known but cannot be made here; check it before calling.
    std::unique_ptr<CImageCodec> (*create)();
};
#ifdef _WIN32
#define QV_DRAWN(codec) make<codec>
#else
#define QV_DRAWN(codec) nullptr
#endif
const Format kFormats[] = {
    {".wmf", QV_DRAWN(CMetafileCodec)}, {".emf", QV_DRAWN(CMetafileCodec)}, {".ico", QV_DRAWN(CIconCodec)},
    {".bmp", make<CBmpCodec>},          {".jpg", make<CJpegCodec>},         {".jpeg", make<CJpegCodec>},
    {".gif", make<CGifCodec>},          {".tga", make<CTgaCodec>},          {".tif", make<CTiffCodec>},
    {".tiff", make<CTiffCodec>},        {".png", make<CPngCodec>},          {".pcx", make<CPcxCodec>},
};
#undef QV_DRAWN

}  // namespace

std::unique_ptr<CImageCodec> CreateImageCodec(const std::string& path)
{
    std::string extension = GetPathExtension(path);
    // The first match ends the search even when its maker is null.
    for (const Format& format : kFormats)
        if (same_text(extension, format.extension)) return format.create ? format.create() : nullptr;
    return nullptr;
}

int DefaultSaveQuality(const std::string& path)
{
    std::string extension = GetPathExtension(path);
    if (same_text(extension, ".png")) return 5;
    if (same_text(extension, ".jpg") || same_text(extension, ".jpeg")) return 100;
    return 0;
}
