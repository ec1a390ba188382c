/*
 * Holds the shared settings and help path, each created on first use.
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
