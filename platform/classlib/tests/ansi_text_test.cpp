// ANSI <-> UTF-16: exactly the given view is converted, both ways.
#include <gtest/gtest.h>

#include <windows.h>

#include "ansi_text.h"

namespace {

using classlib::AnsiToWide;
using classlib::WideToAnsi;

TEST(AnsiText, ConvertsExactlyTheViewGiven) {
  EXPECT_EQ(L"", AnsiToWide(""));
  EXPECT_EQ("", WideToAnsi(L""));
  EXPECT_EQ(L"abc", AnsiToWide("abc"));
  EXPECT_EQ("abc", WideToAnsi(L"abc"));

  // A view into a longer text stops at its end, not at the text's NUL.
  const std::string path = "C:\\movies\\intro.swf";
  EXPECT_EQ(L"C:\\movies", AnsiToWide(std::string_view(path).substr(0, 9)));
  const std::wstring wide = L"C:\\movies\\intro.swf";
  EXPECT_EQ("intro", WideToAnsi(std::wstring_view(wide).substr(10, 5)));

  // Embedded NULs are text like any other.
  EXPECT_EQ(std::wstring(L"a\0b", 3), AnsiToWide(std::string("a\0b", 3)));
  EXPECT_EQ(std::string("a\0b", 3), WideToAnsi(std::wstring(L"a\0b", 3)));
}

TEST(AnsiText, UsesTheAnsiCodePage) {
  if (GetACP() != 1252) GTEST_SKIP() << "code page " << GetACP();
  EXPECT_EQ(L"caf\u00e9 \u20ac", AnsiToWide("caf\xE9 \x80"));
  EXPECT_EQ("caf\xE9 \x80", WideToAnsi(L"caf\u00e9 \u20ac"));
  EXPECT_EQ("?", WideToAnsi(L"\u4e2d"));  // not in the code page
}

}  // namespace
