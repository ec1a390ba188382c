// Forwards to the setting-change broadcast's own header, for the one host
// class that still names it here.
#pragma once

#include "objects/desktop/setting_change_win32.h"
