// Writes small SWF movies for tests: a header, SetBackgroundColor, FrameLabel,
// DoAction tags holding GetURL actions, ShowFrame and End; stored or
// zlib-compressed. Only what the stand-in control reads, nothing drawn.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace swf {

struct WriterOptions {
  int version = 8;
  bool compressed = false;
  int width_px = 320;
  int height_px = 240;
  uint16_t frame_rate = 12 << 8;  // 8.8 fixed point
};

class Writer {
 public:
  explicit Writer(const WriterOptions& options = {}) : options_(options) {}

  void set_background(uint32_t rgb);
  void frame_label(const std::string& name);
  // One DoAction tag with a single GetURL action.
  void get_url(const std::string& url, const std::string& target);
  void show_frame();

  // The whole file; the header's frame count is the number of show_frame calls.
  std::vector<uint8_t> finish() const;

 private:
  void tag(unsigned code, const std::vector<uint8_t>& body);

  WriterOptions options_;
  std::vector<uint8_t> tags_;
  uint16_t frames_ = 0;
};

// Writes bytes to a file; false when it cannot.
bool write_file(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace swf
