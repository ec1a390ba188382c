// A project folder and what the writer makes of it.
//
//   project.txt     settings, one "name = value" per line ('#' starts a comment)
//   scripts/*.zss   script sources, compiled into one ZELPH resource each, named by
//                   file title (a compiled .zsc is taken as it is)
//   masks/*.msk     window-shape masks (a 32-bit length, then RGNDATA)
//   about.bmp       optional About-box picture
//   menus/*.mnu     menu resources (type MENUS), named by file title
//   files/          the tree that becomes the appended archive
//
// The names accepted in project.txt are listed in tools/pack-player/README.md.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive_writer.h"
#include "movie_list.h"
#include "project_settings.h"

struct ProjectDescription {
    std::u16string identity;  // registry key, optionally '/' and profile name
    ProjectSettings settings;
    MovieList movies;
    std::string installer;  // archive path of the Flash Player installer, if any
};

// Parses project.txt; throws std::runtime_error naming the line on errors.
ProjectDescription ParseProjectText(const std::string& text);

struct ResourceItem {
    std::string type;
    std::string name;
    std::vector<uint8_t> bytes;
};

struct ProjectBuild {
    std::vector<ResourceItem> resources;
    std::vector<uint8_t> archive;  // with its trailer, appended last
};

// Every resource and the archive of a project. masks and scripts are given
// as (name, bytes); about may be empty.
ProjectBuild BuildProject(const ProjectDescription& project, const std::vector<RegionMask>& masks,
                          const std::vector<std::pair<std::string, std::vector<uint8_t>>>& scripts,
                          const std::vector<uint8_t>& about_picture, const std::vector<ArchiveNode>& files);

// Reads a project folder from disk and builds it. Throws std::runtime_error.
ProjectBuild BuildProjectFolder(const std::string& folder);
