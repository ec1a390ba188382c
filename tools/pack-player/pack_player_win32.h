// Writes a player executable: a copy of the base program with the project's
// resources put in by Windows' resource update functions, then the archive
// appended last.
#pragma once

#include <string>

#include "project_folder.h"

// Answers false with a message in error.
bool WritePlayerExecutable(const std::string& base, const ProjectBuild& build, const std::string& output,
                           std::string& error);
