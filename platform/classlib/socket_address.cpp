#include "socket_address.h"

#include <cstdio>

namespace classlib {
namespace {

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One part at *text; advances past it. False when there is no number or it
// exceeds 32 bits.
bool ReadPart(const char** text, uint32_t* value) {
  const char* p = *text;
  unsigned base = 10;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    base = 16;
    p += 2;
  } else if (p[0] == '0') {
    base = 8;
  }
  const char* first = p;
  uint64_t total = 0;
  for (int digit; (digit = DigitValue(*p)) >= 0 && unsigned(digit) < base; ++p) {
    total = total * base + unsigned(digit);
    if (total > UINT32_MAX) return false;
  }
  if (p == first) return false;  // "0x" without digits, or no number at all
  *value = uint32_t(total);
  *text = p;
  return true;
}

}  // namespace

bool ParseIPv4Address(const char* text, uint32_t* host_order) {
  if (!text) return false;
  uint32_t parts[4];
  int count = 0;
  for (;;) {
    if (count == 4 || !ReadPart(&text, &parts[count])) return false;
    ++count;
    if (*text == 0) break;
    if (*text != '.') return false;
    ++text;
  }
  uint32_t address = 0;
  for (int i = 0; i < count - 1; ++i) {
    if (parts[i] > 0xFF) return false;
    address |= parts[i] << (24 - 8 * i);
  }
  // The last part fills the bytes that remain.
  uint32_t last = parts[count - 1];
  int remaining_bits = 32 - 8 * (count - 1);
  if (remaining_bits < 32 && last >> remaining_bits) return false;
  *host_order = address | last;
  return true;
}

std::string FormatIPv4Address(uint32_t host_order) {
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", unsigned(host_order >> 24), unsigned(host_order >> 16 & 0xFF),
                unsigned(host_order >> 8 & 0xFF), unsigned(host_order & 0xFF));
  return text;
}

}  // namespace classlib
