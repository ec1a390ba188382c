// The SWF reader against movies made by the test writer, and against damaged
// files that must fail cleanly.
#include <gtest/gtest.h>

#include "swf_movie.h"
#include "swf_writer.h"

namespace {

// Three frames that differ on purpose: the first has a label and one action, the second nothing,
// the third two actions. An action filed under the wrong frame therefore shows up in the counts.
std::vector<uint8_t> SampleMovie(bool compressed, int version = 8) {
  swf::WriterOptions options;
  options.compressed = compressed;
  options.version = version;
  options.width_px = 550;
  options.height_px = 400;
  // 8.8 fixed point: 24 << 8 is 6144, meaning 24.0 frames per second.
  options.frame_rate = 24 << 8;
  swf::Writer w(options);
  w.set_background(0x336699);
  w.frame_label("start");
  w.get_url("FSCommand:Zelph_Run", "Initialize");
  w.show_frame();
  w.show_frame();
  w.get_url("FlashCall:<invoke name=\"f\"/>", "reply");
  w.get_url("http://example.invalid/", "_blank");
  w.show_frame();
  return w.finish();
}

TEST(SwfMovie, ReadsWhatTheWriterWrote) {
  // Both forms must give the same movie; only the compressed flag may differ.
  for (bool compressed : {false, true}) {
    SCOPED_TRACE(compressed ? "compressed" : "stored");
    std::vector<uint8_t> bytes = SampleMovie(compressed);
    swf::Movie m;
    std::string error;
    ASSERT_TRUE(swf::read_movie(bytes.data(), bytes.size(), &m, &error)) << error;
    EXPECT_EQ(8, m.version);
    EXPECT_EQ(compressed, m.compressed);
    // The reader keeps twips, so 550 pixels are a span of 11000, and 11000 / 20 gives 550 again.
    EXPECT_EQ(550, m.width_px());
    EXPECT_EQ(400, m.height_px());
    EXPECT_EQ(24 << 8, m.frame_rate);
    EXPECT_EQ(3, m.frame_count);
    ASSERT_EQ(3u, m.frames.size());
    EXPECT_TRUE(m.has_background);
    EXPECT_EQ(0x336699u, m.background);
    EXPECT_EQ("start", m.frames[0].label);
    ASSERT_EQ(1u, m.frames[0].actions.size());
    EXPECT_EQ("FSCommand:Zelph_Run", m.frames[0].actions[0].url);
    EXPECT_EQ("Initialize", m.frames[0].actions[0].target);
    // ShowFrame closes a frame, so two in a row leave an empty one between them instead of
    // shifting the later actions forward.
    EXPECT_TRUE(m.frames[1].actions.empty());
    ASSERT_EQ(2u, m.frames[2].actions.size());
    EXPECT_EQ("FlashCall:<invoke name=\"f\"/>", m.frames[2].actions[0].url);
    EXPECT_EQ("reply", m.frames[2].actions[0].target);
  }
}

TEST(SwfMovie, LongTagHeaderIsRead) {
  swf::Writer w;
  // The short tag header has six bits for the length, and 63 there means that a 32-bit length
  // follows. This URL has 210 characters, so the tag cannot fit the short form.
  std::string long_url = "FSCommand:" + std::string(200, 'x');
  w.get_url(long_url, "");
  w.show_frame();
  std::vector<uint8_t> bytes = w.finish();
  swf::Movie m;
  std::string error;
  ASSERT_TRUE(swf::read_movie(bytes.data(), bytes.size(), &m, &error)) << error;
  ASSERT_EQ(1u, m.frames[0].actions.size());
  EXPECT_EQ(long_url, m.frames[0].actions[0].url);
  // Without a background tag the flag stays false, which is how a caller tells an unset colour
  // from black (0).
  EXPECT_FALSE(m.has_background);
}

TEST(SwfMovie, DamagedFilesFailWithAReason) {
  std::vector<uint8_t> good = SampleMovie(false);
  std::vector<uint8_t> packed = SampleMovie(true);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  // Each case stops at another check. The first byte G is neither F nor C; the bare header passes
  // the size test but leaves no stage rectangle; 0x7FFFFFFF exceeds kMaxMovieBytes (67108864); and
  // a width of 11000 twips needs 15 bits per field, 65 bits in all, so two bytes are too few.
  std::vector<Case> cases = {
      {"empty", {}},
      {"bad signature", {'G', 'W', 'S', 8, 20, 0, 0, 0, 0, 0, 0, 0}},
      {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 8)},
      {"huge declared length", {'F', 'W', 'S', 8, 0xFF, 0xFF, 0xFF, 0x7F, 0x50, 0, 0, 0}},
      {"truncated rect", std::vector<uint8_t>(good.begin(), good.begin() + 10)},
      {"corrupt compression", [&] {
         std::vector<uint8_t> b = packed;
         // Starts at 8 so that signature and length stay valid and the failure comes from
         // inflating the data.
         for (size_t i = 8; i < b.size(); ++i) b[i] ^= 0x5A;
         return b;
       }()},
  };
  // A tag whose length runs past the end of the data.
  std::vector<uint8_t> overlong = good;
  overlong.resize(good.size() - 2);  // drop the End tag
  // The two bytes form 0x033F: shifted right by six it gives tag 12, and its low six bits are 63.
  overlong.push_back(0x3F);          // DoAction, long form header follows
  overlong.push_back(0x03);
  for (int i = 0; i < 4; ++i) overlong.push_back(0xFF);
  cases.push_back({"tag past the end", overlong});
  for (const Case& c : cases) {
    swf::Movie m;
    std::string error;
    EXPECT_FALSE(swf::read_movie(c.bytes.data(), c.bytes.size(), &m, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

TEST(SwfMovie, UnterminatedGetUrlStringIsRejected) {
  // DoAction with a GetURL whose strings lack their NUL terminators.
  std::vector<uint8_t> bytes = {'F', 'W', 'S', 8, 0, 0, 0, 0};
  // An empty rect (one byte), frame rate 12.0, frame count 1.
  std::vector<uint8_t> body = {0x00, 0x00, 0x0C, 0x01, 0x00};
  // The length 3 covers just "abc". The zero after it ends the action list and lies outside the
  // payload, so the reader must not take it for the missing terminator.
  std::vector<uint8_t> action = {0x83, 0x03, 0x00, 'a', 'b', 'c', 0x00};
  // 12 << 6 | 7 is 775, or 0x0307, stored low byte first as 07 03.
  body.push_back(uint8_t((12 << 6 | action.size()) & 0xFF));
  body.push_back(uint8_t((12 << 6 | action.size()) >> 8));
  body.insert(body.end(), action.begin(), action.end());
  bytes.insert(bytes.end(), body.begin(), body.end());
  // Filled in last, when the size is known: 8 + 5 + 2 + 7 = 22. Left at zero, the length check
  // would reject the file before any action was read.
  uint32_t len = uint32_t(bytes.size());
  for (int i = 0; i < 4; ++i) bytes[4 + i] = uint8_t(len >> (8 * i));
  swf::Movie m;
  std::string error;
  EXPECT_FALSE(swf::read_movie(bytes.data(), bytes.size(), &m, &error));
}

}  // namespace
