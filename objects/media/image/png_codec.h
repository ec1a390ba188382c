// The PNG codec (libpng): every PNG loads as a 24-bit picture (32 when an
// alpha channel survives), transparency composited on the file's bKGD
// colour or the caller's background; pictures of 8 bits or fewer save as
// palette images, others as RGB.
#pragma once

#include <png.h>

#include "objects/media/image/image_codec.h"

class CPngCodec : public CImageCodec {
public:
    CPngCodec() = default;
    CPngCodec(const CPngCodec&) = delete;
    CPngCodec& operator=(const CPngCodec&) = delete;
    ~CPngCodec() override;

    int Load(const std::string& path, void** header, void** bits, uint32_t background, int p5, int p6) override;
    // quality: the zlib compression level.
    int Save(const std::string& path, const void* header, const void* bits, int quality) override;

    // Chunks for a later save; nothing in the player sets them, so saved
    // files carry none.
    void SetText(const char* const texts[6]) override
    {
        for (int i = 0; i < 6; ++i) texts_[i] = texts[i];
    }
    void SetBackground(uint32_t color) override
    {
        background_ = color;
        has_background_ = true;
    }
    void ClearBackground() override { has_background_ = false; }
    void SetTime(std::time_t time) override
    {
        time_ = time;
        has_time_ = true;
    }
    void ClearTime() override { has_time_ = false; }

private:
    png_structp read_ = nullptr;
    png_infop read_info_ = nullptr;
    png_structp write_ = nullptr;
    png_infop write_info_ = nullptr;
    bool has_background_ = false;
    bool has_time_ = false;
    uint32_t background_ = 0;
    std::time_t time_ = 0;
    const char* texts_[6] = {};
};
