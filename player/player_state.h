// Process-wide state of the running player that the shell and host classes
// share: the project settings record S, the mask names and the help file.
#pragma once

#include <string>
#include <vector>

#include "project_settings.h"

// The running project's settings; start-up fills it, zero-filled until then.
ProjectSettings& ProjectSettingsRecord();

// The names of the project's window-shape masks (their files are
// <work folder><name>.msk), filled at start-up.
std::vector<std::string>& ProjectMaskFiles();

// The application's help-file path (a local copy of the settings' help file).
std::string& AppHelpFilePath();
