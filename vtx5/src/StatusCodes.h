/*
 * Errors are negative, so an operation can return a count, length or mode of 0 or more through the
 * same integer.
 */
#pragma once

#include <cstdint>

namespace vtx5 {

inline constexpr std::int32_t kSuccess = 0;
inline constexpr std::int32_t kCommunicationError = -1;
inline constexpr std::int32_t kBadParameter = -2;
inline constexpr std::int32_t kInvalidCommand = -4;
inline constexpr std::int32_t kChecksumError = -7;
inline constexpr std::int32_t kWrongCharacter = -8;
inline constexpr std::int32_t kGeneralError = -9;

}  // namespace vtx5
