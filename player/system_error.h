// The system's own text for an error code: FormatMessage from the system's
// tables on Windows, strerror elsewhere. The one place that asks for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The language FormatMessage is asked for.
constexpr uint32_t kSystemTextUserLanguage = 0x0400;    // MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT)
constexpr uint32_t kSystemTextSystemLanguage = 0x0800;  // MAKELANGID(LANG_NEUTRAL, SUBLANG_SYS_DEFAULT)

// The text as the system gives it (line break included), cut to at most
// `limit` bytes; "" when the system has none.
std::string SystemErrorText(uint32_t code, uint32_t language, size_t limit);
