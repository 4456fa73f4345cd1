#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace scannersim {

struct SimOptions {
  std::filesystem::path link;
  std::filesystem::path memory;
  // Identity bytes 4 to 7.
  std::array<std::uint8_t, 4> serial{0x00, 0x00, 0x00, 0x01};
  std::uint8_t textMode = 1;
  std::uint8_t trailerMode = 0;
  bool silent = false;
  // For test harnesses: a crashed test leaves no scanner behind.
  bool exitWithParent = false;
  // Counting answers from 1.
  std::optional<std::uint32_t> corruptChecksumAnswer;
  std::optional<std::uint32_t> wrongByteAnswer;
  // Counting records read.
  std::optional<std::uint32_t> hangUpAfterRecords;
  // Answers paced as on a serial line of this speed; none: at once.
  std::optional<std::uint32_t> baud;
};

struct ParsedOptions {
  std::optional<SimOptions> options;
  bool help = false;
  bool version = false;
  // Set when the arguments are unusable.
  std::string error;
};

// args without the program name.
ParsedOptions ParseSimOptions(std::span<const std::string_view> args);

// The synopsis, printed with every argument error.
extern const char* const kUsage;
// Printed after the synopsis for --help.
extern const char* const kOptionsExplained;

}  // namespace scannersim
