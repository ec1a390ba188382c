// Forwards to the setting-change broadcast's own header, for the Shell
// class, which still names it here.
#pragma once

#include "objects/desktop/setting_change_win32.h"
