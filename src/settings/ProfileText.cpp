#include "ProfileText.h"

#include <cstdint>

namespace profile_text {
namespace {

// The number of continuation bytes after a lead byte, or -1 when the byte
// cannot begin a character.
int ContinuationCount(unsigned char lead) {
  if (lead < 0x80) return 0;
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF4) return 3;
  return -1;
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const int count = ContinuationCount(lead);
    if (count < 0 || static_cast<std::size_t>(count) >= text.size() - at) return false;
    std::uint32_t code = count == 0 ? lead : lead & (0x3F >> count);
    for (int i = 1; i <= count; ++i) {
      const auto next = static_cast<unsigned char>(text[at + i]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF.
    constexpr std::uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[count] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return false;
    at += static_cast<std::size_t>(count) + 1;
  }
  return true;
}

std::string FromFile(std::string_view stored) {
  return IsValidUtf8(stored) ? std::string(stored) : AnsiToUtf8(stored);
}

}  // namespace profile_text
