/*
 * Each accessor owns a function-local static, built on first call, and returns a reference to that
 * one shared object.
 */
#include "player_state.h"

ProjectSettings& ProjectSettingsRecord()
{
    static ProjectSettings settings;
    return settings;
}

std::string& AppHelpFilePath()
{
    static std::string path;
    return path;
}

std::vector<std::string>& ProjectMaskFiles()
{
    static std::vector<std::string> names;
    return names;
}
