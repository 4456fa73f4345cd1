#pragma once

#include <filesystem>
#include <string>

// Paths are kept as UTF-8 text. A path made from a plain string would take
// the text in the ANSI code page on Windows.
inline std::filesystem::path PathOfUtf8(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string Utf8OfPath(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}
