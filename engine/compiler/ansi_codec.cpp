#include "engine/compiler/ansi_codec.h"

#ifdef _WIN32
#include <windows.h>

size_t ansi_to_utf16(const char *bytes, size_t n, uint16_t *out) {
  if (n == 0) return 0;
  int units = MultiByteToWideChar(CP_ACP, 0, bytes, (int)n, (wchar_t *)out, (int)n);
  if (units > 0) return (size_t)units;
  for (size_t i = 0; i < n; i++) out[i] = (unsigned char)bytes[i]; // undecodable: keep the bytes
  return n;
}

#else

// Away from Windows the code page is taken as ISO 8859-1.
size_t ansi_to_utf16(const char *bytes, size_t n, uint16_t *out) {
  for (size_t i = 0; i < n; i++) out[i] = (unsigned char)bytes[i];
  return n;
}

#endif
