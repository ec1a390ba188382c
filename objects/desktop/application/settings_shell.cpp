/*
 * Keeps one replaceable shell pointer; while it is null each request goes to the default shell.
 */
#include "objects/desktop/application/settings_shell.h"

namespace {
SettingsShell* g_shell = nullptr;
}

SettingsShell* ApplicationSettings_Shell() { return g_shell ? g_shell : ApplicationSettings_DefaultShell(); }
void ApplicationSettings_UseShell(SettingsShell* shell) { g_shell = shell; }
