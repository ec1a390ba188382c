// Every third-party library links and answers in both builds.
#include <gtest/gtest.h>

#include <boost/regex.hpp>
#include <cstdio>
#include <jpeglib.h>
#include <lzma.h>
#include <png.h>
#include <tiffio.h>
#include <zlib.h>

#include <string>

// Both size variables are in-out: each goes in as the buffer's capacity and comes back as the
// number of bytes written. So packed_size starts at zlib's worst case for 1000 bytes, and
// uncompress must get the shrunken value, since the tail of packed holds only filler.
TEST(Libraries, ZlibRoundTrip) {
  const std::string text(1000, 'q');
  uLongf packed_size = compressBound(text.size());
  std::string packed(packed_size, '\0');
  ASSERT_EQ(Z_OK, compress(reinterpret_cast<Bytef*>(&packed[0]), &packed_size,
                           reinterpret_cast<const Bytef*>(text.data()), text.size()));
  std::string back(text.size(), '\0');
  uLongf back_size = back.size();
  ASSERT_EQ(Z_OK, uncompress(reinterpret_cast<Bytef*>(&back[0]), &back_size,
                             reinterpret_cast<const Bytef*>(packed.data()), packed_size));
  EXPECT_EQ(text, back);
}

TEST(Libraries, OthersReportVersions) {
  EXPECT_NE(0u, png_access_version_number());
  EXPECT_NE(0u, lzma_version_number());
  EXPECT_NE(nullptr, TIFFGetVersion());
  // The error manager is set before the create call, because libjpeg reports a mismatched library
  // version or struct size through it. Its default handler ends the process, so merely returning
  // is the pass.
  jpeg_decompress_struct info{};
  jpeg_error_mgr err{};
  info.err = jpeg_std_error(&err);
  jpeg_create_decompress(&info);
  jpeg_destroy_decompress(&info);
}

TEST(Libraries, WideRegex) {
  boost::wregex re(L"a(b+)c");
  boost::wsmatch m;
  std::wstring text = L"xxabbbc";
  ASSERT_TRUE(boost::regex_search(text, m, re));
  EXPECT_EQ(L"bbb", m.str(1));
}
