/*
 * The Linux half of the conversion: it reads old bytes as Windows-1252 and builds UTF-8 by hand,
 * while values for the file stay unchanged.
 */
#include <Windows1252.h>

#include "ProfileText.h"

namespace profile_text {
namespace {

void AppendUtf8(std::string& text, char16_t character) {
  if (character < 0x80) {
    text += static_cast<char>(character);
  } else if (character < 0x800) {
    text += static_cast<char>(0xC0 | (character >> 6));
    text += static_cast<char>(0x80 | (character & 0x3F));
  } else {
    // Three bytes are enough for one char16_t. For example, the euro sign U+20AC gives E2, 82, AC:
    // the top 4 bits, then twice 6 bits.
    text += static_cast<char>(0xE0 | (character >> 12));
    text += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (character & 0x3F));
  }
}

}  // namespace

std::string AnsiToUtf8(std::string_view ansi) {
  std::string text;
  text.reserve(ansi.size() * 2);
  for (const char byte : ansi) {
    AppendUtf8(text, windows1252::CharacterOfByte(static_cast<unsigned char>(byte)));
  }
  return text;
}

// Linux has no earlier version that reads the file, and editors here take UTF-8.
std::string ForFile(std::string_view utf8) { return std::string(utf8); }

}  // namespace profile_text
