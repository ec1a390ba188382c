// Picture file codecs: one class per format, chosen by the file's
// extension. A codec object serves one call and is deleted after it.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

class CImageCodec {
public:
    virtual ~CImageCodec() = default;

    // Reads the file into a new header block and pixel block (the caller
    // owns both). background is a COLORREF (0x00BBGGRR); p5 and p6 are the
    // render size of the drawn formats, p5 the frame index of the
    // multi-frame ones. On failure both outputs are null.
    virtual int Load(const std::string& path, void** header, void** bits, uint32_t background, int p5, int p6) = 0;
    virtual int Save(const std::string& path, const void* header, const void* bits, int quality) { return 0; }
    virtual void SetText(const char* const texts[6]) {}
    virtual void SetBackground(uint32_t color) {}
    virtual void ClearBackground() {}
    virtual void SetTime(std::time_t time) {}
    virtual void ClearTime() {}
    virtual int GetFrameCount(const std::string& path) { return 1; }
};

// The codec for the path's extension (compared case-insensitively), or null.
std::unique_ptr<CImageCodec> CreateImageCodec(const std::string& path);

// True when the path's extension (with its dot) is the given lower-case
// text, compared case-insensitively.
bool PathExtensionIs(const std::string& path, const char* extension);

// The quality a save uses when the script gives none: 5 for .png (the zlib
// level), 100 for .jpg and .jpeg, else 0.
int DefaultSaveQuality(const std::string& path);
