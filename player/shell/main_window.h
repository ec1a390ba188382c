// Forwards to the main window record's own header, for the Shell class,
// which still names it here.
#pragma once

#include "objects/desktop/main_window_win32.h"
