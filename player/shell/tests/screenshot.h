// Screenshots of the display for the tests under Wine that check pixels on
// the screen: the project's scripts/screenshot writes a PNG, read back here
// as RGB. The test target defines QV_SOURCE_DIR and links libpng.
#pragma once

#include <windows.h>

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

#include "window.h"

// A Windows path as the Unix side sees it (through the Z: drive).
inline std::string ToUnixPath(const std::wstring& windows_path)
{
    std::wstring p = windows_path;
    if (p.size() > 2 && (p[0] == L'Z' || p[0] == L'z') && p[1] == L':') p = p.substr(2);
    for (wchar_t& c : p)
        if (c == L'\\') c = L'/';
    return std::string(p.begin(), p.end());
}

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    // As a COLORREF (red in the low byte); CLR_INVALID outside the picture.
    COLORREF At(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height) return CLR_INVALID;
        const uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
        return RGB(p[0], p[1], p[2]);
    }
};

// Takes a screenshot into png_path (in a folder the Unix side reaches
// through Z:, such as the program's) and reads it back. Wine starts the
// Unix script without a handle to wait on: the finished file is what we wait
// for (30 s at most, the machine may be busy), pumping this thread's
// messages meanwhile so that its windows keep painting.
inline bool TakeScreenshot(const std::wstring& png_path, Picture* out)
{
    DeleteFileW(png_path.c_str());
    std::string target = ToUnixPath(png_path), part = target + ".part.png";
    std::string command = "Z:\\bin\\sh -c \"'" QV_SOURCE_DIR "/scripts/screenshot' '" + part + "' && mv '" + part +
                          "' '" + target + "'\"";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA("Z:\\bin\\sh", &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return false;
    if (pi.hProcess) CloseHandle(pi.hProcess);
    if (pi.hThread) CloseHandle(pi.hThread);
    auto written = [&] { return GetFileAttributesW(png_path.c_str()) != INVALID_FILE_ATTRIBUTES; };
    for (int tries = 0; tries < 600 && !written(); ++tries) classlib::PumpMessagesUntil([] { return false; }, 50);
    if (!written()) return false;
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    const std::string path(png_path.begin(), png_path.end());
    bool ok = png_image_begin_read_from_file(&image, path.c_str()) != 0;
    if (ok) {
        image.format = PNG_FORMAT_RGB;
        out->width = int(image.width);
        out->height = int(image.height);
        out->rgb.resize(PNG_IMAGE_SIZE(image));
        ok = png_image_finish_read(&image, nullptr, out->rgb.data(), 0, nullptr) != 0;
    }
    return ok;
}
