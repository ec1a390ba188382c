// Rules of the About box and its two small controls that need no window:
// the texts it shows, where its picture comes from, the hyperlink label's
// mouse states and the hover button's frames.
#pragma once

#include <cstdint>
#include <string>

// "mailto:" in front of an address that does not begin with it (in any case).
std::string MailtoAddress(const std::string& address);
// "Version " in front of a text that does not begin with "Version".
std::string VersionCaption(const std::string& version);
// The two memory lines: the physical memory in KB, the percentage free.
std::string PhysicalMemoryLine(uint64_t total_kb);
std::string MemoryUsageLine(uint32_t memory_load_percent);

// The About picture by the About flags: the start movie (0x10), an archive
// file named by the background path (0x100), else the picture resource.
enum class AboutPicture { Resource, StartMovie, ArchiveFile };
AboutPicture AboutPictureFor(uint32_t about_flags);

// The hyperlink label's state bits and what the mouse does to them.
constexpr uint32_t kLinkNormal = 0x1, kLinkHover = 0x2, kLinkPressed = 0x4;
struct LinkChange {
    uint32_t state;
    bool redraw;
};
LinkChange LinkMouseMove(uint32_t state, bool inside);
LinkChange LinkButtonDown(uint32_t state);
LinkChange LinkButtonUp(uint32_t state);  // the address is opened as well

// The hover button's strip holds three frames side by side: normal, pressed
// and under the mouse.
struct HoverFrame {
    int index;  // 0 normal, 1 pressed, 2 under the mouse
    int edge;   // 0 none, -1 sunken, +1 raised
};
HoverFrame HoverFrameFor(bool pressed, bool hover);
