// The movie list (resource "ML") and the window-shape masks (resource "RG"),
// both as decoded stream bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "project_settings.h"

constexpr size_t kProjectPasswordSize = 260;

struct MovieEntry {
    std::string name;
    uint32_t kind = 0;  // 1 = a movie
};

struct MovieList {
    std::vector<MovieEntry> entries;  // nothing in the player adds entries
    std::string startMovie;           // at most 259 characters
    uint8_t projectPassword[kProjectPasswordSize] = {};  // kept enciphered as stored
    std::string iconFile;
    std::string spareText;
    uint32_t listValue = 0;
};

// The running project's movie list: start-up loads it, zero-filled until then.
MovieList& ProjectMovieList();

void FreeMovieList(MovieList& m);
// Clears M, then reads the stream; false (M left cleared) when it is short.
bool ReadMovieList(const uint8_t* data, size_t length, MovieList& m);
std::vector<uint8_t> WriteMovieList(const MovieList& m);
// Names of the entries that are movies, in list order.
std::vector<std::string> MovieNames(const MovieList& m);

struct RegionMask {
    std::string name;
    std::vector<uint8_t> bytes;  // written unchanged to <work folder><name>.msk
};

// Reads the mask stream; false when it is short or inconsistent. The count
// is bounded by the bytes left, so a corrupt count cannot ask for memory.
bool ReadRegionMasks(const uint8_t* data, size_t length, std::vector<RegionMask>& masks);
std::vector<uint8_t> WriteRegionMasks(const std::vector<RegionMask>& masks);
