// The main frame offers every queued message to an enabled TWAIN source
// first; the session never takes a message for itself.
#include "objects/desktop/script_hooks_win32.h"
#include "objects/media/twain/image_twain.h"

bool TwainProcessMessage(MSG* msg) { return ImageTwain().ProcessMessage(msg); }
