/*
 * Computes the values the Windows side of the shell acts on, without calling the system: a version
 * code, the points of a window slide and the bytes of a DEVNAMES block. It also answers lookups in
 * a list of printers. The functions keep no state, and the list is filled once by its constructor
 * and only read here.
 */
#include "small_helpers.h"

#include <cstdlib>

int OsVersionCode(int platform, uint32_t major, uint32_t minor)
{
    switch (platform) {
    case OS_PLATFORM_WIN32S: return 1;
    case OS_PLATFORM_WINDOWS:
        if (major == 4 && minor == 10) return 3;
        if (major == 4 && minor == 90) return 4;
        return 2;
    case OS_PLATFORM_NT:
        if (major == 4) return 6;
        if (major == 5 && minor == 0) return 7;
        if (major == 5 && minor == 1) return 8;
        // Any other version ends here, for example 6.1 as well as 3.51.
        return 5;
    default: return 2;
    }
}

std::vector<SlidePoint> SlidePath(int x0, int y0, int x1, int y1)
{
    std::vector<SlidePoint> points;
    if (x0 == x1 && y0 == y1) return points;
    if (x0 == x1) {
        // The end is tested after the point is stored, so y1 is included and y never steps past
        // it.
        const int step = y1 > y0 ? 1 : -1;
        for (int y = y0;; y += step) {
            points.push_back({x0, y});
            if (y == y1) break;
        }
        return points;
    }
    const int step = x1 > x0 ? 1 : -1;
    // Widened before subtracting, because the distance between two ints may not fit in an int.
    const int64_t span = std::llabs((int64_t)x1 - x0);
    // The loop stores the start again, so it appears twice and SlideWindow also sleeps before the
    // first real step. From (0,0) to (2,1) the path is (0,0), (0,0), (1,0), (2,1).
    points.push_back({x0, y0});
    int64_t k = 0;
    for (int x = x0;; x += step) {
        // At the last step k equals span, so y lands exactly on y1 whatever was cut off before.
        points.push_back({x, (int)(y0 + k * ((int64_t)y1 - y0) / span)});
        if (x == x1) break;
        ++k;
    }
    return points;
}

std::vector<uint8_t> BuildDevNames(const std::string& driver, const std::string& device, const std::string& port)
{
    const size_t driver_offset = 8;
    // Each offset skips the 8-byte header and the earlier texts with their NULs. With "winspool",
    // "Office" and "LPT1:" the offsets are 8, 17 and 24, and the block has 30 bytes.
    const size_t device_offset = driver.size() + 9;
    const size_t output_offset = driver.size() + device.size() + 10;
    std::vector<uint8_t> block(driver.size() + device.size() + port.size() + 11, 0);
    auto put_offset = [&](size_t at, size_t value) {
        block[at] = (uint8_t)(value & 0xFF);
        block[at + 1] = (uint8_t)((value >> 8) & 0xFF);
    };
    put_offset(0, driver_offset);
    put_offset(2, device_offset);
    put_offset(4, output_offset);
    put_offset(6, 0);
    // The copies write no NUL; the zero-filled block already has one after each text.
    driver.copy((char*)&block[driver_offset], driver.size());
    device.copy((char*)&block[device_offset], device.size());
    port.copy((char*)&block[output_offset], port.size());
    return block;
}

namespace {
// Returned by the four getters, so callers get a text for a bad index and no exception.
const char kNoPrinter[] = "Error";
}

std::string CPrinterList::GetPrinterName(uint32_t index) const
{
    return index < printers_.size() ? printers_[index].name : kNoPrinter;
}
std::string CPrinterList::GetPortName(uint32_t index) const
{
    return index < printers_.size() ? printers_[index].port : kNoPrinter;
}
std::string CPrinterList::GetLocation(uint32_t index) const
{
    return index < printers_.size() ? printers_[index].location : kNoPrinter;
}
std::string CPrinterList::GetShareName(uint32_t index) const
{
    return index < printers_.size() ? printers_[index].share : kNoPrinter;
}
