// The project that the Windows tests pack into packed_probe.exe, shared by
// the test that writes it and the probe that reads it back.
#pragma once

#include <cstdint>
#include <vector>

namespace probe {

constexpr const char* kProjectText =
    "identity = Quorvan Tests/Probe\n"
    "startMovie = movies\\start.swf\n"
    "installer = support\\flashplayer.exe\n"
    "productName = Probe\n"
    "caption = Probe caption\n"
    "width = 550\n"
    "height = 400\n";

constexpr const char* kScriptName = "INITIALIZE";
constexpr const char* kScriptBytes = "ZS1b test script";
constexpr const char* kStoredCaption = "Stored caption";

// A 550 x 400 movie with an orange background.
inline std::vector<uint8_t> StartMovie()
{
    return {0x46, 0x57, 0x53, 0x08, 0x1C, 0x00, 0x00, 0x00, 0x78, 0x00, 0x05, 0x5F, 0x00, 0x00,
            0x0F, 0xA0, 0x00, 0x00, 0x0C, 0x01, 0x00, 0x43, 0x02, 0xFF, 0x80, 0x40, 0x00, 0x00};
}

inline std::vector<uint8_t> RoundMask() { return {8, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}; }

// A 2 x 2 24-bit bottom-up BMP file.
inline std::vector<uint8_t> AboutPicture()
{
    return {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,                  // file header
            40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0,  // info header
            16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
            0, 0, 255, 255, 255, 255, 0, 0, 0, 255, 0, 0, 255, 0, 0, 0};    // two padded rows
}

}  // namespace probe
