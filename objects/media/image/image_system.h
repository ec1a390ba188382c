// What the Image class asks of the system: screen and movie captures, the
// main movie, the clipboard. Windows gives them (image_system_win32.cpp);
// elsewhere each answers failure.
#pragma once

#include <string>

// Each makes a new picture (header and pixel blocks the caller owns) or
// answers false. An empty rectangle means the whole screen, or the whole
// client area of the main Flash control.
bool ImageCaptureScreen(int left, int top, int right, int bottom, void** header, void** bits);
bool ImageCaptureMovie(int left, int top, int right, int bottom, void** header, void** bits);
bool ImageCaptureFrame(const std::string& movie_path, int frame, int width, int height, void** header, void** bits);

// A new empty file in the work folder for a picture shown in the movie; empty on failure.
std::string ImageTempPicturePath();
// Loads the picture file into a layer of the main Flash control; false without one.
bool ImageLoadIntoMovie(int layer, const std::string& path);

// Puts the picture on the clipboard as CF_DIB through the main window; 0 on failure.
int CopyDibToClipboard(const void* header, const void* bits);

// The main window (the parent of TWAIN dialogs), or null.
void* ImageMainWindow();
