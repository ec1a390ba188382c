// Small rules the shell's helpers share, free of any system call: the
// operating-system code of the owner-drawn menus, the path of a sliding
// window, the DEVNAMES block of a chosen printer and the list of installed
// printers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Platform ids as GetVersionEx reports them.
enum OsPlatform { OS_PLATFORM_WIN32S = 0, OS_PLATFORM_WINDOWS = 1, OS_PLATFORM_NT = 2 };

// Win32s 1; Windows 95 family: 4.10 gives 3, 4.90 gives 4, else 2; NT
// family: 4.x gives 6, 5.0 gives 7, 5.1 gives 8, any other version 5; any
// other platform 2.
int OsVersionCode(int platform, uint32_t major, uint32_t minor);

struct SlidePoint {
    int x, y;
    bool operator==(const SlidePoint& other) const { return x == other.x && y == other.y; }
};

// The positions a window slides through from (x0, y0) to (x1, y1), one unit
// of x a step (of y for a vertical move); empty when start and end are the
// same. y follows x by integer division truncating toward zero.
std::vector<SlidePoint> SlidePath(int x0, int y0, int x1, int y1);

// A DEVNAMES block: four 16-bit offsets (driver, device, output, default
// flag 0) followed by the three NUL-ended texts.
std::vector<uint8_t> BuildDevNames(const std::string& driver, const std::string& device, const std::string& port);

// The installed printers in enumeration order.
class CPrinterList {
public:
    struct Printer {
        std::string name, location, share, port;
    };
    CPrinterList() = default;
    explicit CPrinterList(std::vector<Printer> printers) : printers_(std::move(printers)) {}

    uint32_t count() const { return (uint32_t)printers_.size(); }
    // "Error" for an index without entry.
    std::string GetPrinterName(uint32_t index) const;
    std::string GetPortName(uint32_t index) const;
    std::string GetLocation(uint32_t index) const;
    std::string GetShareName(uint32_t index) const;

private:
    std::vector<Printer> printers_;
};
