#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// How a protected password is written in the settings file: a prefix, then
// the protected bytes in base64 (standard alphabet, padded). A value without
// the prefix is the clear text of an earlier version.
namespace stored_password {

inline constexpr std::string_view kPrefix = "dpapi1:";

bool IsProtected(std::string_view stored);

std::string Encode(std::span<const unsigned char> sealed);

// The protected bytes of a value with the prefix; nullopt when the rest is
// empty or not strictly base64 (a foreign character, missing padding, bits
// beyond the last byte).
std::optional<std::vector<unsigned char>> Decode(std::string_view stored);

}  // namespace stored_password
