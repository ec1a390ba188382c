#include "objects/media/image/image_codec.h"


#include "objects/media/image/gif_codec.h"
#include "player/player_paths.h"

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

// The formats in the order their extensions are compared. A format whose
// codec is not part of this build yet has none, so its files are not read.
struct Format {
    const char* extension;
    std::unique_ptr<CImageCodec> (*create)();
};
const Format kFormats[] = {
    {".wmf", nullptr}, {".emf", nullptr}, {".ico", nullptr}, {".bmp", nullptr},
    {".jpg", nullptr}, {".jpeg", nullptr}, {".gif", make<CGifCodec>}, {".tga", nullptr},
    {".tif", nullptr}, {".tiff", nullptr}, {".png", nullptr}, {".pcx", nullptr},
};

}  // namespace

std::unique_ptr<CImageCodec> CreateImageCodec(const std::string& path)
{
    std::string extension = GetPathExtension(path);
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
