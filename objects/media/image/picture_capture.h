// The picture functions of the clipboard, drag and drop, Image and the
// Printer: window contents and bitmaps turned into device-independent
// bitmaps. Windows only.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

// A new 24-bit bottom-up bitmap (the caller deletes it) of the normalised
// rectangle: a copy of that part of the screen; null when the rectangle is
// empty or the copy fails.
HBITMAP CaptureScreenRect(const RECT& rect);

// The same of the main Flash control, drawn by the control itself; null
// without a main control.
HBITMAP CaptureMovieRect(const RECT& rect);

// One frame of a movie file drawn off screen at width x height by a hidden
// control of its own; null when the file is missing or any step fails.
HBITMAP RenderMovieFrame(const std::string& movie_path, int width, int height, int frame);

// The bitmap as a packed DIB. With out null only *size is set; else the DIB
// is written to out, which must hold *size bytes.
bool BitmapToPackedDib(HBITMAP bitmap, void* out, size_t* size);

// The bitmap as a picture: header and pixel blocks from malloc that the
// caller frees.
bool BitmapToDib(HBITMAP bitmap, void** header, void** bits);

// The picture held in a global block as a packed DIB (CF_DIB).
bool DibFromGlobalHandle(HGLOBAL block, void** header, void** bits);
