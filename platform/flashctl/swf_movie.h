// Reads the parts of a SWF movie that the stand-in control acts on: the
// header, the background colour, frame labels and the GetURL actions of each
// frame. Portable; texts stay as the file's bytes (UTF-8 from version 6 on,
// the ANSI code page before) and are converted at the COM edge.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace swf {

struct GetUrlAction {
  std::string url;
  std::string target;
};

struct Frame {
  std::string label;                  // from a FrameLabel tag, empty when none
  std::vector<GetUrlAction> actions;  // GetURL actions of its DoAction tags, in order
};

struct Movie {
  int version = 0;
  bool compressed = false;
  // Stage rectangle in twips (1/20 pixel).
  int32_t x_min = 0, x_max = 0, y_min = 0, y_max = 0;
  uint16_t frame_rate = 0;  // 8.8 fixed point, frames per second
  uint16_t frame_count = 0;
  bool has_background = false;
  uint32_t background = 0;  // 0xRRGGBB
  std::vector<Frame> frames;  // frame_count entries (at least one)

  int width_px() const { return (x_max - x_min) / 20; }
  int height_px() const { return (y_max - y_min) / 20; }
};

// Largest uncompressed movie accepted, so a tiny file cannot claim gigabytes.
constexpr uint32_t kMaxMovieBytes = 64u << 20;

// Parses a whole SWF file. On failure returns false with a short reason.
bool read_movie(const uint8_t* data, size_t size, Movie* movie, std::string* error);

}  // namespace swf
