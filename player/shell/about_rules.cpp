/*
 * Holds the text, picture and mouse-state decisions of the About box as functions without side
 * effects, so the window code only has to store and draw what they return.
 */
#include "about_rules.h"

#include <cctype>

namespace {

// Goes by the prefix's length, so a text shorter than the prefix fails and an empty prefix
// matches. The unsigned char casts keep tolower defined for bytes above 127.
bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    size_t i = 0;
    for (; prefix[i]; ++i) {
        if (i >= text.size()) return false;
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    }
    return true;
}

}  // namespace

std::string MailtoAddress(const std::string& address)
{
    return StartsWithNoCase(address, "mailto:") ? address : "mailto:" + address;
}

std::string VersionCaption(const std::string& version)
{
    // Letter case counts here: "version 2" becomes "Version version 2".
    return version.compare(0, 7, "Version") == 0 ? version : "Version " + version;
}

std::string PhysicalMemoryLine(uint64_t total_kb)
{
    return "Physical memory available to Windows:\t" + std::to_string(total_kb) + " KB";
}

std::string MemoryUsageLine(uint32_t memory_load_percent)
{
    // The load is the share in use, so a load of 37 is shown as "63% Free".
    return "Memory usage:\t\t\t\t" + std::to_string(100 - int(memory_load_percent)) + "% Free";
}

AboutPicture AboutPictureFor(uint32_t about_flags)
{
    if (about_flags & 0x10) return AboutPicture::StartMovie;
    if (about_flags & 0x100) return AboutPicture::ArchiveFile;
    return AboutPicture::Resource;
}

LinkChange LinkMouseMove(uint32_t state, bool inside)
{
    // Entering keeps a pressed bit and asks for a redraw only the first time: 0x1 becomes 0x3 with
    // a redraw, and 0x3 stays 0x3 without one. Leaving drops both bits.
    if (inside) return {state | kLinkHover, (state & kLinkHover) == 0};
    return {kLinkNormal, state != kLinkNormal};
}

LinkChange LinkButtonDown(uint32_t state) { return {state | kLinkPressed, true}; }

LinkChange LinkButtonUp(uint32_t) { return {kLinkNormal, true}; }

HoverFrame HoverFrameFor(bool pressed, bool hover)
{
    if (pressed) return {1, -1};
    if (hover) return {2, 1};
    return {0, 0};
}
