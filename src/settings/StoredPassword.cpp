/*
 * Turns sealed bytes into the prefixed text of the settings file and back again. Encode packs
 * three bytes at a time into four base64 digits, and Decode reverses that through a lookup table
 * built at compile time from the same alphabet. Decode answers with nullopt instead of a partial
 * result, and it also refuses the bare prefix that Encode writes for empty input.
 */
#include "StoredPassword.h"

#include <array>
#include <cstdint>

namespace stored_password {
namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kPadding = '=';
constexpr int kNoDigit = -1;

// Inverts kAlphabet: 'A' gives 0, '/' gives 63, and characters outside it, '=' included, keep
// kNoDigit.
constexpr std::array<int, 256> DigitTable() {
  std::array<int, 256> table{};
  table.fill(kNoDigit);
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
    table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int>(i);
  }
  return table;
}

constexpr std::array<int, 256> kDigits = DigitTable();

}  // namespace

bool IsProtected(std::string_view stored) { return stored.starts_with(kPrefix); }

std::string Encode(std::span<const unsigned char> sealed) {
  std::string text(kPrefix);
  // Rounds up to whole groups: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
  text.reserve(kPrefix.size() + (sealed.size() + 2) / 3 * 4);
  for (std::size_t at = 0; at < sealed.size(); at += 3) {
    const std::size_t left = sealed.size() - at;
    // Missing bytes count as zero, so the single byte 0xFF becomes "/w==".
    const std::uint32_t group = (std::uint32_t{sealed[at]} << 16) |
                                (left > 1 ? std::uint32_t{sealed[at + 1]} << 8 : 0) |
                                (left > 2 ? std::uint32_t{sealed[at + 2]} : 0);
    text += kAlphabet[(group >> 18) & 0x3F];
    text += kAlphabet[(group >> 12) & 0x3F];
    text += left > 1 ? kAlphabet[(group >> 6) & 0x3F] : kPadding;
    text += left > 2 ? kAlphabet[group & 0x3F] : kPadding;
  }
  return text;
}

std::optional<std::vector<unsigned char>> Decode(std::string_view stored) {
  if (!IsProtected(stored)) return std::nullopt;
  std::string_view text = stored.substr(kPrefix.size());
  if (text.empty() || text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  // At most two are taken off; a third '=' stays in the text and fails the digit lookup.
  while (padding < 2 && text.ends_with(kPadding)) {
    text.remove_suffix(1);
    ++padding;
  }
  std::vector<unsigned char> bytes;
  bytes.reserve(text.size() * 3 / 4);
  std::uint32_t accumulated = 0;
  int bits = 0;
  for (const char c : text) {
    const int digit = kDigits[static_cast<unsigned char>(c)];
    if (digit == kNoDigit) return std::nullopt;
    accumulated = (accumulated << 6) | static_cast<std::uint32_t>(digit);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes.push_back(static_cast<unsigned char>(accumulated >> bits));
      // Keeps just the bits not yet written. For "/w" that is 4080 >> 4 = 255 with 0 left, while
      // "/x" leaves 1 and is refused.
      accumulated &= (1u << bits) - 1;
    }
  }
  // The bits beyond the last byte must be zero: otherwise two texts would
  // stand for the same bytes.
  if (accumulated != 0) return std::nullopt;
  return bytes;
}

}  // namespace stored_password
