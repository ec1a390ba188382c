/*
 * Builds an SWF movie in memory, tag by tag. Each Writer call that adds content appends a finished
 * tag to one shared buffer, so call order is movie order. finish() puts the header before those
 * tags, closes them with End and optionally deflates the result, leaving the Writer unchanged.
 */
#include "swf_writer.h"

#include <zlib.h>

#include <cstdio>

namespace swf {
namespace {

void put_u16(std::vector<uint8_t>* out, unsigned v) {
  out->push_back(uint8_t(v));
  out->push_back(uint8_t(v >> 8));
}

void put_u32(std::vector<uint8_t>* out, uint32_t v) {
  put_u16(out, v & 0xFFFF);
  put_u16(out, v >> 16);
}

void put_string(std::vector<uint8_t>* out, const std::string& s) {
  out->insert(out->end(), s.begin(), s.end());
  out->push_back(0);
}

// The stage RECT with a field width large enough for the biggest value.
void put_rect(std::vector<uint8_t>* out, int32_t x_max, int32_t y_max) {
  const unsigned nbits = 16;
  const uint32_t fields[4] = {0, uint32_t(x_max), 0, uint32_t(y_max)};
  std::vector<int> bits;
  // Highest bit first: 5 bits of field width, then 4 x 16 bits, 69 in all, so 9 bytes with 3 zero
  // bits of padding.
  for (int i = 4; i >= 0; --i) bits.push_back((nbits >> i) & 1);
  for (uint32_t f : fields)
    for (int i = nbits - 1; i >= 0; --i) bits.push_back((f >> i) & 1);
  uint8_t byte = 0;
  size_t n = 0;
  for (int b : bits) {
    byte = uint8_t(byte << 1 | b);
    if (++n % 8 == 0) out->push_back(byte), byte = 0;
  }
  if (n % 8) out->push_back(uint8_t(byte << (8 - n % 8)));
}

}  // namespace

void Writer::tag(unsigned code, const std::vector<uint8_t>& body) {
  // The low six bits hold the length, and 63 there announces a 32-bit length, so a 63-byte body
  // already needs the long form. An empty ShowFrame gives 1 << 6 = 0x0040.
  if (body.size() < 0x3F) {
    put_u16(&tags_, code << 6 | unsigned(body.size()));
  } else {
    put_u16(&tags_, code << 6 | 0x3F);
    put_u32(&tags_, uint32_t(body.size()));
  }
  tags_.insert(tags_.end(), body.begin(), body.end());
}

void Writer::set_background(uint32_t rgb) { tag(9, {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)}); }

void Writer::frame_label(const std::string& name) {
  std::vector<uint8_t> body;
  put_string(&body, name);
  tag(43, body);
}

void Writer::get_url(const std::string& url, const std::string& target) {
  std::vector<uint8_t> action;
  put_string(&action, url);
  put_string(&action, target);
  std::vector<uint8_t> body{0x83};
  put_u16(&body, unsigned(action.size()));
  body.insert(body.end(), action.begin(), action.end());
  body.push_back(0);  // ActionEndFlag
  tag(12, body);
}

void Writer::show_frame() {
  tag(1, {});
  ++frames_;
}

std::vector<uint8_t> Writer::finish() const {
  std::vector<uint8_t> body;
  put_rect(&body, options_.width_px * 20, options_.height_px * 20);
  put_u16(&body, options_.frame_rate);
  put_u16(&body, frames_);
  body.insert(body.end(), tags_.begin(), tags_.end());
  put_u16(&body, 0);  // End

  std::vector<uint8_t> file{uint8_t(options_.compressed ? 'C' : 'F'), 'W', 'S', uint8_t(options_.version)};
  // The length is that of the uncompressed file, even when the body is packed; these 8 bytes stay
  // unpacked.
  put_u32(&file, uint32_t(8 + body.size()));
  if (!options_.compressed) {
    file.insert(file.end(), body.begin(), body.end());
    return file;
  }
  uLongf packed_size = compressBound(uLong(body.size()));
  std::vector<uint8_t> packed(packed_size);
  compress(packed.data(), &packed_size, body.data(), uLong(body.size()));
  // compress() has replaced the bound in packed_size with the real size.
  file.insert(file.end(), packed.begin(), packed.begin() + packed_size);
  return file;
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose runs first, so a short write still closes the file; its own failure counts because
  // buffered bytes may only go out here.
  return std::fclose(f) == 0 && ok;
}

}  // namespace swf
