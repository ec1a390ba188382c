// Texts between the system's ANSI code page and UTF-16, for the places that
// hold ANSI strings and talk to the wide side of Windows (or back). The
// whole view is converted, embedded NULs included; a view made from a
// C string therefore ends at its NUL.
#pragma once

#include <string>
#include <string_view>

namespace classlib {

std::wstring AnsiToWide(std::string_view text);
std::string WideToAnsi(std::wstring_view text);

}  // namespace classlib
