// Filters that change a picture in place. Each answers true when done and
// false when the picture's bit count is not one it handles, its rows could
// not be in memory, the new picture would pass kMaxPictureBytes or memory
// runs out; the picture always stays valid (its blocks agree with its header).
#pragma once

#include "objects/media/image/image_data.h"

// 1- and 4-bit pictures become 8-bit ones with the same colours.
bool UnpackTo8Bits(ImageData& image);

bool FilterMirror(ImageData& image);
bool FilterFlip(ImageData& image);
bool FilterRotate90(ImageData& image);
bool FilterRotate270(ImageData& image);
bool FilterZoom(ImageData& image, int new_width, int new_height);
bool FilterAdjustRgb(ImageData& image, int red, int green, int blue);
bool FilterAdjustBrightness(ImageData& image, int delta);
bool FilterAdjustBrightness(ImageData& image, float factor);  // false for NaN
bool FilterAdjustContrast(ImageData& image, int percent);
bool FilterAdjustHs(ImageData& image, int hue_percent, int saturation_percent);
bool FilterInvert(ImageData& image);
bool FilterBlur(ImageData& image);
bool FilterBlurGauss(ImageData& image);
bool FilterSharpen(ImageData& image);
bool FilterEmboss(ImageData& image, int strength);
bool FilterTo24Bits(ImageData& image);
bool FilterToGray(ImageData& image);
bool FilterCrop(ImageData& image, int x, int y, int width, int height);

// Colour conversions of the hue and saturation filter (all values 0 to 1).
void RgbToHsl(int red, int green, int blue, double& hue, double& saturation, double& lightness);
void HslToRgb(double hue, double lightness, double saturation, int& red, int& green, int& blue);
