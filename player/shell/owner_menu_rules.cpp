/*
 * Computes colours, sizes and text parts for menus from its arguments alone, with no state kept
 * between calls. A colour adjustment converts to HLS, moves lightness and saturation, and converts
 * back, with integer truncation at each stage. Item sizes travel packed in one 32-bit word, which
 * the measuring function unpacks and pads. Text functions split at the first tab, and the shadow
 * percentage is meant to be fed to the darkening function.
 */
#include "owner_menu_rules.h"

#include <algorithm>
#include <cwctype>

namespace {

struct Hls {
    int hue;  // degrees x 255 / 360
    int lightness;
    int saturation;
};

int Red(MenuColor c) { return int(c & 0xFF); }
int Green(MenuColor c) { return int((c >> 8) & 0xFF); }
int Blue(MenuColor c) { return int((c >> 16) & 0xFF); }
MenuColor Rgb(int r, int g, int b)
{
    // Without the clamp, a value above 255 would spill into the next channel's bits.
    auto clamp = [](int v) { return uint32_t(std::clamp(v, 0, 255)); };
    return clamp(r) | (clamp(g) << 8) | (clamp(b) << 16);
}

Hls RgbToHls(MenuColor color)
{
    int r = Red(color), g = Green(color), b = Blue(color);
    int high = std::max({r, g, b}), low = std::min({r, g, b});
    Hls hls = {0, (high + low) / 2, 0};
    // Greys leave here with hue and saturation 0. This also keeps the divisors below from being
    // zero, since range, high + low and 510 - high - low vanish only when the channels are equal.
    if (high == low) return hls;
    int range = high - low;
    hls.saturation = hls.lightness <= 127 ? range * 255 / (high + low) : range * 255 / (510 - high - low);
    int degrees;
    if (r == high) degrees = 60 * (g - b) / range;
    else if (g == high) degrees = 120 + 60 * (b - r) / range;
    else degrees = 240 + 60 * (r - g) / range;
    if (degrees < 0) degrees += 360;
    // For (200, 100, 50), lightness is 125, saturation 150 * 255 / 250 = 153, and 20 degrees
    // become hue 14.
    hls.hue = degrees * 255 / 360;
    return hls;
}

int HueChannel(int m1, int m2, int degrees)
{
    // Callers pass a hue shifted by at most 120 degrees, so one correction in either direction is
    // enough.
    if (degrees < 0) degrees += 360;
    if (degrees >= 360) degrees -= 360;
    if (degrees < 60) return m1 + (m2 - m1) * degrees / 60;
    if (degrees < 180) return m2;
    if (degrees < 240) return m1 + (m2 - m1) * (240 - degrees) / 60;
    return m1;
}

MenuColor HlsToRgb(const Hls& hls)
{
    int l = hls.lightness, s = hls.saturation;
    if (s == 0) return Rgb(l, l, l);
    int m2 = l <= 127 ? l * (255 + s) / 255 : l + s - l * s / 255;
    int m1 = 2 * l - m2;
    // Truncation makes the round trip inexact: hue 14 returns as 19 degrees, so (200, 100, 50)
    // comes back as (200, 97, 50) even without a change.
    int degrees = hls.hue * 360 / 255;
    return Rgb(HueChannel(m1, m2, degrees + 120), HueChannel(m1, m2, degrees), HueChannel(m1, m2, degrees - 120));
}

int ChangeBy(int value, int percent)
{
    // 75 percent takes 200 to 200 + 55 * 75 / 100 = 241; minus 50 percent takes it to 100.
    if (percent > 0) return value + (255 - value) * percent / 100;
    if (percent < 0) return value * (100 + percent) / 100;
    return value;
}

}  // namespace

MenuColor AdjustColor(MenuColor color, int lightness_change, int saturation_change)
{
    Hls hls = RgbToHls(color);
    hls.lightness = std::clamp(ChangeBy(hls.lightness, lightness_change), 0, 255);
    // Only the low 8 bits count, read as signed, so 255 acts as -1.
    hls.saturation = std::clamp(ChangeBy(hls.saturation, int(int8_t(saturation_change))), 0, 255);
    return HlsToRgb(hls);
}

// Heights up to 14 give 20, and 15 gives 21.
int MenuItemHeight(int font_height) { return font_height + 2 > 16 ? font_height + 6 : 20; }

int MenuSeparatorHeight(int font_height) { return font_height / 2 + 2; }

uint32_t PackMenuItemData(int height, int accelerator_width, int text_width)
{
    // The height must be 1 to 255: a zero low byte marks a menu-bar item.
    return (uint32_t(height) & 0xFF) | ((uint32_t(accelerator_width) & 0xFF) << 8) |
           ((uint32_t(text_width) & 0xFFFF) << 16);
}

uint32_t PackMenuBarItemData(int text_width) { return (uint32_t(text_width) & 0xFFFF) << 16; }

MenuItemSize MeasureMenuItemData(uint32_t data)
{
    int height = MenuItemDataHeight(data);
    int text = int(data >> 16), accelerator = int((data >> 8) & 0xFF);
    // Height 20, accelerator 30 and text 100 give a width of 172; a bar item with text 100 gives
    // 104 and height 0.
    return {height ? text + accelerator + 42 : text + 4, height};
}

std::wstring MenuItemLabel(const std::wstring& text)
{
    std::wstring label = text.substr(0, text.find(L'\t'));
    size_t amp = label.find(L'&');
    if (amp != std::wstring::npos) label.erase(amp, 1);
    return label;
}

std::wstring MenuItemAcceleratorText(const std::wstring& text)
{
    size_t tab = text.find(L'\t');
    return tab == std::wstring::npos ? std::wstring() : text.substr(tab + 1);
}

bool MenuTextHasMnemonic(const std::wstring& text, wchar_t character)
{
    std::wstring label = text.substr(0, text.find(L'\t'));
    wint_t wanted = std::towupper(wint_t(character));
    // Starts at the second-to-last character, so label[i + 1] exists; labels shorter than two
    // characters skip the loop.
    for (size_t i = label.size() > 1 ? label.size() - 1 : 0; i-- > 0;) {
        if (label[i] != L'&' || (i > 0 && label[i - 1] == L'&')) continue;
        if (std::towupper(wint_t(label[i + 1])) == wanted) return true;
    }
    return false;
}

int MenuShadowPercent(int line, int distance_from_start)
{
    int full = 93 - 5 * std::clamp(line, 0, 3);
    if (distance_from_start >= 3) return full;
    return 100 - (100 - full) * (std::max(distance_from_start, 0) + 1) / 4;
}

MenuColor DarkenColor(MenuColor color, int percent)
{
    return Rgb(Red(color) * percent / 100, Green(color) * percent / 100, Blue(color) * percent / 100);
}
