// Without a desktop there is no screen, movie or clipboard to reach.
#include "objects/media/image/image_system.h"

bool ImageCaptureScreen(int, int, int, int, void**, void**) { return false; }
bool ImageCaptureMovie(int, int, int, int, void**, void**) { return false; }
bool ImageCaptureFrame(const std::string&, int, int, int, void**, void**) { return false; }
std::string ImageTempPicturePath() { return std::string(); }
bool ImageLoadIntoMovie(int, const std::string&) { return false; }
int CopyDibToClipboard(const void*, const void*) { return 0; }
void* ImageMainWindow() { return nullptr; }
