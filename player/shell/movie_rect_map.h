// Where a rectangle of the movie (in twips) lands in the Flash host's client
// area, for each of the control's scale modes. Used to find a sprite's
// pixels on the screen.
#pragma once

struct PixelRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// Scale modes of the control.
enum FlashScaleMode : int {
    kScaleShowAll = 0,
    kScaleNoBorder = 1,
    kScaleExactFit = 2,
    kScaleNoScale = 3,
};

// Maps twips to client pixels for a stage of stage_width x stage_height
// pixels shown in a client area of client_width x client_height. False
// without a stage size or for a scale mode the control does not have.
bool MapMovieRectToClient(const PixelRect& twips, int stage_width, int stage_height, int client_width,
                          int client_height, int scale_mode, PixelRect* out);

// A number a movie gave, in whole pixels: truncated toward zero and held to
// the int range (NaN gives 0), since a movie may say anything.
int PixelsFromMovieNumber(double value);
// A coordinate a movie gave as text, in pixels (a sprite's xMin ...), as
// twips (20 a pixel): the whole pixels of its leading number, held to the
// int range.
int TwipsFromMovieText(const wchar_t* text);
