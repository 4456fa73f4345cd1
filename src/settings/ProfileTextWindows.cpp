/*
 * Converts between the machine's ANSI code page and UTF-8, with UTF-16 as the step between, since
 * Windows converts each code page only to and from that. ForFile prefers ANSI bytes but falls back
 * to UTF-8 whenever reading them back would not give the same text.
 */
#include <windows.h>

#include <algorithm>
#include <string>

#include "ProfileText.h"

namespace profile_text {
namespace {

std::wstring Decoded(UINT codePage, std::string_view bytes) {
  const int size = static_cast<int>(bytes.size());
  // The first call only measures. It gives 0 for empty input, which ends here as empty text.
  const int length = MultiByteToWideChar(codePage, 0, bytes.data(), size, nullptr, 0);
  if (length <= 0) return {};
  std::wstring text(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(codePage, 0, bytes.data(), size, text.data(), length);
  return text;
}

// The text in the code page; lossless tells whether every character had a
// byte there.
std::string Encoded(UINT codePage, const std::wstring& text, bool& lossless) {
  const int size = static_cast<int>(text.size());
  BOOL usedDefault = FALSE;
  // Windows rejects the default-character flag for UTF-8, so it gets null there. For other code
  // pages WC_NO_BEST_FIT_CHARS stops a silent swap for a similar character, which would otherwise
  // pass as lossless.
  BOOL* const defaultFlag = codePage == CP_UTF8 ? nullptr : &usedDefault;
  const DWORD flags = codePage == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
  const int length =
      WideCharToMultiByte(codePage, flags, text.data(), size, nullptr, 0, nullptr, defaultFlag);
  if (length <= 0) {
    lossless = false;
    return {};
  }
  std::string bytes(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(codePage, flags, text.data(), size, bytes.data(), length, nullptr, defaultFlag);
  lossless = usedDefault == FALSE;
  return bytes;
}

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::string AnsiToUtf8(std::string_view ansi) {
  bool lossless = true;
  return Encoded(CP_UTF8, Decoded(CP_ACP, ansi), lossless);
}

std::string ForFile(std::string_view utf8) {
  // ASCII has the same bytes in both forms, and empty text also ends here.
  if (IsAscii(utf8)) return std::string(utf8);
  const std::wstring text = Decoded(CP_UTF8, utf8);
  bool lossless = false;
  // With Windows-1252, "é" becomes E9, which is not valid UTF-8, so ANSI is kept. "Ã©" becomes C3
  // A9, which reads as UTF-8 "é", so that value is stored as UTF-8.
  std::string ansi = Encoded(CP_ACP, text, lossless);
  // Bytes that read as UTF-8 would come back as other characters.
  if (!lossless || IsValidUtf8(ansi) || Decoded(CP_ACP, ansi) != text) return std::string(utf8);
  return ansi;
}

}  // namespace profile_text
