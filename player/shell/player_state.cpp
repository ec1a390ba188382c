#include "player_state.h"

ProjectSettings& ProjectSettingsRecord()
{
    static ProjectSettings settings;
    return settings;
}
