#include "swf_movie.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace swf {
namespace {

enum TagCode : unsigned {
  kTagEnd = 0,
  kTagShowFrame = 1,
  kTagSetBackgroundColor = 9,
  kTagDoAction = 12,
  kTagFrameLabel = 43,
};

constexpr uint8_t kActionGetUrl = 0x83;

uint16_t load_u16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t load_u32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Bounded reader over a byte range; every read checks what is left.
struct Cursor {
  const uint8_t* p;
  const uint8_t* end;
  size_t left() const { return size_t(end - p); }
};

// Reads a NUL-terminated string that must end inside the range.
bool read_string(Cursor* c, std::string* out) {
  const void* nul = std::memchr(c->p, 0, c->left());
  if (!nul) return false;
  const uint8_t* stop = static_cast<const uint8_t*>(nul);
  out->assign(reinterpret_cast<const char*>(c->p), size_t(stop - c->p));
  c->p = stop + 1;
  return true;
}

// The stage RECT: 5 bits of field width, then four signed fields of that width.
bool read_rect(Cursor* c, Movie* m) {
  if (c->left() < 1) return false;
  unsigned nbits = c->p[0] >> 3;
  size_t total_bits = 5 + 4 * size_t(nbits);
  size_t bytes = (total_bits + 7) / 8;
  if (c->left() < bytes) return false;
  size_t bit = 5;
  int32_t values[4];
  for (int32_t& v : values) {
    uint32_t raw = 0;
    for (unsigned i = 0; i < nbits; ++i, ++bit) raw = raw << 1 | ((c->p[bit / 8] >> (7 - bit % 8)) & 1);
    if (nbits > 0 && nbits < 32 && (raw >> (nbits - 1)) & 1) raw |= ~uint32_t(0) << nbits;  // sign-extend
    v = int32_t(raw);
  }
  m->x_min = values[0];
  m->x_max = values[1];
  m->y_min = values[2];
  m->y_max = values[3];
  c->p += bytes;
  return true;
}

// Walks the action records of one DoAction body, keeping the GetURL ones.
bool read_actions(Cursor body, Frame* frame) {
  while (body.left() > 0) {
    uint8_t code = *body.p++;
    if (code == 0) return true;  // ActionEndFlag
    if (code < 0x80) continue;   // no payload
    if (body.left() < 2) return false;
    uint16_t length = load_u16(body.p);
    body.p += 2;
    if (body.left() < length) return false;
    Cursor payload{body.p, body.p + length};
    body.p += length;
    if (code != kActionGetUrl) continue;
    GetUrlAction action;
    if (!read_string(&payload, &action.url) || !read_string(&payload, &action.target)) return false;
    frame->actions.push_back(std::move(action));
  }
  return true;
}

bool read_tags(Cursor c, Movie* m, std::string* error) {
  size_t frame = 0;
  while (c.left() >= 2) {
    uint16_t header = load_u16(c.p);
    c.p += 2;
    unsigned code = header >> 6;
    uint32_t length = header & 0x3F;
    if (length == 0x3F) {
      if (c.left() < 4) return *error = "truncated tag header", false;
      length = load_u32(c.p);
      c.p += 4;
    }
    if (c.left() < length) return *error = "tag runs past the end of the movie", false;
    Cursor body{c.p, c.p + length};
    c.p += length;
    Frame* current = frame < m->frames.size() ? &m->frames[frame] : nullptr;
    switch (code) {
      case kTagEnd:
        return true;
      case kTagShowFrame:
        ++frame;
        break;
      case kTagSetBackgroundColor:
        if (length < 3) return *error = "short SetBackgroundColor tag", false;
        m->has_background = true;
        m->background = uint32_t(body.p[0]) << 16 | uint32_t(body.p[1]) << 8 | body.p[2];
        break;
      case kTagFrameLabel:
        if (current && !read_string(&body, &current->label)) return *error = "bad FrameLabel tag", false;
        break;
      case kTagDoAction:
        if (current && !read_actions(body, current)) return *error = "bad DoAction tag", false;
        break;
      default:
        break;
    }
  }
  return true;  // a movie without an End tag ends with its data
}

// Inflates at most body_size bytes, growing the buffer as data arrives, so a
// small file that claims a huge length costs only what it really holds.
bool inflate_body(const uint8_t* data, size_t size, uint32_t body_size, std::vector<uint8_t>* out) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = uInt(size);
  int rc = Z_OK;
  while (rc == Z_OK && out->size() < body_size) {
    size_t have = out->size();
    size_t step = std::min<size_t>(body_size - have, have < 65536 ? 65536 : have);
    out->resize(have + step);
    z.next_out = out->data() + have;
    z.avail_out = uInt(step);
    rc = inflate(&z, Z_NO_FLUSH);
    out->resize(have + step - z.avail_out);
    if (rc == Z_BUF_ERROR && z.avail_in == 0) rc = Z_STREAM_END;  // input ended early: keep what came
  }
  inflateEnd(&z);
  return rc == Z_OK || rc == Z_STREAM_END;
}

}  // namespace

bool read_movie(const uint8_t* data, size_t size, Movie* movie, std::string* error) {
  *movie = Movie{};
  if (size < 8) return *error = "not a SWF movie (too short)", false;
  bool compressed = data[0] == 'C';
  if (!(data[0] == 'F' || compressed) || data[1] != 'W' || data[2] != 'S')
    return *error = "not a SWF movie (bad signature)", false;
  movie->version = data[3];
  movie->compressed = compressed;
  uint32_t file_length = load_u32(data + 4);
  if (file_length < 8 || file_length > kMaxMovieBytes) return *error = "implausible movie length", false;

  std::vector<uint8_t> inflated;
  Cursor c{data + 8, data + size};
  if (compressed) {
    if (!inflate_body(data + 8, size - 8, file_length - 8, &inflated)) return *error = "corrupt compressed movie", false;
    c = Cursor{inflated.data(), inflated.data() + inflated.size()};
  } else if (c.left() > file_length - 8) {
    c.end = c.p + (file_length - 8);  // trailing bytes beyond the declared length are not part of it
  }

  if (!read_rect(&c, movie) || c.left() < 4) return *error = "truncated movie header", false;
  movie->frame_rate = load_u16(c.p);
  movie->frame_count = load_u16(c.p + 2);
  c.p += 4;
  movie->frames.resize(movie->frame_count > 0 ? movie->frame_count : 1);
  return read_tags(c, movie, error);
}

}  // namespace swf
